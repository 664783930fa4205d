import { useCallback, useRef, useState, type ReactNode } from "react";
import { Button } from "./button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "./dialog";

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The question, e.g. "Are you sure you want to delete this task?" */
  message: string;
  title?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  destructive?: boolean;
  /** Runs on "yes"; the dialog closes when it settles. */
  onConfirm: () => void | Promise<void>;
}

/**
 * A yes/no question in the app's own alert dialog: it looks and behaves the same in the desktop
 * window and in a browser, where the web view's blocking prompt would not.
 */
export function ConfirmDialog({
  open,
  onOpenChange,
  message,
  title = "Please confirm",
  confirmLabel = "OK",
  cancelLabel = "Cancel",
  destructive = false,
  onConfirm,
}: ConfirmDialogProps) {
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    setBusy(true);
    try {
      await onConfirm();
    } finally {
      setBusy(false);
      onOpenChange(false);
    }
  };
  return (
    <Dialog open={open} onOpenChange={(next) => !busy && onOpenChange(next)}>
      <DialogContent
        role="alertdialog"
        showClose={false}
        guardTyped={false}
        sheet={false}
        className="sm:max-w-md"
      >
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{message}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" disabled={busy} onClick={() => onOpenChange(false)} autoFocus>
            {cancelLabel}
          </Button>
          <Button
            variant={destructive ? "destructive" : "default"}
            disabled={busy}
            onClick={() => void confirm()}
          >
            {confirmLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export interface QuestionWords {
  title?: string;
  confirmLabel?: string;
}

interface Pending extends QuestionWords {
  question: string;
  resolve: (yes: boolean) => void;
}

/**
 * Every delete asks the same way: it names the record, says what goes or stays with it and where
 * it can be brought back from.
 */
export function deleteQuestion(
  kind: string,
  name: string,
  consequence = "",
): QuestionWords & { question: string } {
  const title = `Delete ${kind.replace(/(^|\s)\S/g, (letter) => letter.toUpperCase())}`;
  return {
    title,
    question: `Delete the ${kind} "${name}"?${consequence ? ` ${consequence}` : ""} Settings → Recently deleted keeps it for 30 days.`,
    confirmLabel: "Delete",
  };
}

/**
 * The same question awaited like the web view's `confirm`: `if (await confirm("Delete?")) ...`.
 * Render `dialog` once in the screen that asks.
 */
export function useConfirm(): {
  confirm: (question: string, words?: QuestionWords) => Promise<boolean>;
  dialog: ReactNode;
} {
  const [pending, setPending] = useState<Pending | null>(null);
  const pendingRef = useRef<Pending | null>(null);

  const settle = useCallback((yes: boolean) => {
    pendingRef.current?.resolve(yes);
    pendingRef.current = null;
    setPending(null);
  }, []);

  const confirm = useCallback(
    (question: string, words: QuestionWords = {}) =>
      new Promise<boolean>((resolve) => {
        pendingRef.current?.resolve(false);
        const next = { ...words, question, resolve };
        pendingRef.current = next;
        setPending(next);
      }),
    [],
  );

  const dialog = (
    <ConfirmDialog
      open={pending !== null}
      onOpenChange={(open) => !open && settle(false)}
      message={pending?.question ?? ""}
      title={pending?.title}
      confirmLabel={pending?.confirmLabel}
      destructive
      onConfirm={() => settle(true)}
    />
  );
  return { confirm, dialog };
}
