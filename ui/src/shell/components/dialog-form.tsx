// The keyboard side of every add dialog, written once: Enter submits (the form's own
// behaviour), Ctrl+Enter (⌘+Enter on a Mac) saves and starts the next record with the shared
// fields kept and the first field focused, Escape closes (the dialog's, asking first when
// something was typed). The footer stays in
// reach however long the form: it sticks to the bottom of the scrolling dialog.
import { useRef, type FormEvent, type KeyboardEvent, type ReactNode } from "react";
import { cn } from "@/lib/cn";
import { Button } from "./button";
import { useDialogTypedEdits } from "./dialog";
import { Spinner } from "./spinner";

/** True when the record was stored, so the form may start the next one. */
export type SaveResult = boolean | void;

export interface DialogFormProps {
  /** `again`: the person asked for the next record after this one. */
  onSave: (again: boolean) => Promise<SaveResult> | SaveResult;
  onCancel: () => void;
  saving: boolean;
  submitLabel: string;
  /** Offers "Save and add another" and Ctrl+Enter (add dialogs). */
  addAnother?: boolean;
  children: ReactNode;
  className?: string;
  noValidate?: boolean;
}

/** A dialog footer that stays at the bottom of the scrolling dialog, over the fields below it. */
export const stickyFooterClasses =
  "sticky -bottom-6 z-10 -mx-6 -mb-6 border-t bg-background px-6 py-4";

const FIRST_FIELD =
  "input:not([type=hidden]):not([disabled]), textarea:not([disabled]), select:not([disabled]), button[role=combobox]:not([disabled])";

export function DialogForm({
  onSave,
  onCancel,
  saving,
  submitLabel,
  addAnother = false,
  children,
  className,
  noValidate,
}: DialogFormProps) {
  const formRef = useRef<HTMLFormElement>(null);
  const typedEdits = useDialogTypedEdits();

  const save = async (again: boolean) => {
    if (saving) return;
    const saved = await onSave(again);
    if (again && saved) {
      // After the reset has rendered, so the cleared field takes the caret.
      requestAnimationFrame(() => {
        // What was saved is not lost by closing now.
        typedEdits?.reset();
        formRef.current?.querySelector<HTMLElement>(FIRST_FIELD)?.focus();
      });
    }
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void save(false);
  };

  const keyDown = (event: KeyboardEvent<HTMLFormElement>) => {
    if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey)) return;
    event.preventDefault();
    if (addAnother) void save(true);
    else formRef.current?.requestSubmit();
  };

  return (
    <form
      ref={formRef}
      onSubmit={submit}
      onKeyDown={keyDown}
      className={cn("grid gap-4", className)}
      noValidate={noValidate}
    >
      {children}
      <div
        className={cn(
          stickyFooterClasses,
          "flex flex-col-reverse gap-2 sm:flex-row sm:justify-end",
        )}
      >
        <Button type="button" variant="outline" disabled={saving} onClick={onCancel}>
          Cancel
        </Button>
        {addAnother && (
          <Button
            type="button"
            variant="secondary"
            disabled={saving}
            onClick={() => void save(true)}
            aria-keyshortcuts="Control+Enter"
            title="Ctrl+Enter"
          >
            Save and add another
          </Button>
        )}
        <Button type="submit" disabled={saving}>
          {saving && <Spinner />}
          {submitLabel}
        </Button>
      </div>
    </form>
  );
}

/** A titled group of fields; two columns where the dialog is wide enough. */
export function FormSection({
  title,
  children,
  className,
}: {
  title: string;
  children: ReactNode;
  className?: string;
}) {
  return (
    <fieldset className={cn("grid gap-4 sm:grid-cols-2", className)}>
      <legend className="mb-2 text-sm font-semibold text-muted-foreground">{title}</legend>
      {children}
    </fieldset>
  );
}
