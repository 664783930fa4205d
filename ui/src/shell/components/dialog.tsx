import * as DialogPrimitive from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import {
  createContext,
  useCallback,
  useContext,
  useRef,
  useState,
  type ComponentProps,
  type SyntheticEvent,
} from "react";
import { cn } from "@/lib/cn";
import { ConfirmDialog } from "./confirm-dialog";
import { useTypedEdits, type TypedEdits } from "./typed-edits";

// How the content asks its root to close once the person agreed to lose what they typed.
const CloseContext = createContext<(() => void) | null>(null);
const TypedEditsContext = createContext<TypedEdits | null>(null);

/** The typed-changes tracker of the dialog around, so a form can start afresh after a save. */
export function useDialogTypedEdits(): TypedEdits | null {
  return useContext(TypedEditsContext);
}

export function Dialog({ onOpenChange, ...props }: ComponentProps<typeof DialogPrimitive.Root>) {
  const latest = useRef(onOpenChange);
  latest.current = onOpenChange;
  const close = useCallback(() => latest.current?.(false), []);
  return (
    <CloseContext.Provider value={close}>
      <DialogPrimitive.Root onOpenChange={onOpenChange} {...props} />
    </CloseContext.Provider>
  );
}

export const DialogTrigger = DialogPrimitive.Trigger;
export const DialogClose = DialogPrimitive.Close;

export const DISCARD_QUESTION = "Discard what you typed?";

// An Escape meant for an open list inside the dialog (a type-ahead's suggestions) closes that
// list only.
function escapeBelongsToList(event: KeyboardEvent): boolean {
  const target = event.target;
  return target instanceof Element && target.closest('[aria-expanded="true"]') !== null;
}

export function DialogContent({
  className,
  children,
  showClose = true,
  guardTyped = true,
  sheet = true,
  onEscapeKeyDown,
  onPointerDownOutside,
  ...props
}: ComponentProps<typeof DialogPrimitive.Content> & {
  showClose?: boolean;
  /** Ask before Escape, the close button or a click outside drops typed changes. */
  guardTyped?: boolean;
  /** On a phone, fill the screen (forms); false keeps a small centred card (questions). */
  sheet?: boolean;
}) {
  const close = useContext(CloseContext);
  const [content, setContent] = useState<HTMLDivElement | null>(null);
  const edits = useTypedEdits(content);
  const [asking, setAsking] = useState(false);

  // Holds the close back to ask first when something typed would be lost.
  const holdBack = (event: Event | SyntheticEvent) => {
    if (!guardTyped || !close || !edits.changed()) return;
    event.preventDefault();
    setAsking(true);
  };

  return (
    <DialogPrimitive.Portal>
      <DialogPrimitive.Overlay className="fixed inset-0 z-50 bg-black/50" />
      <DialogPrimitive.Content
        ref={setContent}
        data-slot="dialog-content"
        className={cn(
          "fixed z-50 grid w-full gap-4 overflow-y-auto overscroll-contain bg-background p-6 shadow-lg",
          // A full-height sheet on a phone; a centred card from the small breakpoint up.
          sheet
            ? "max-sm:inset-0 max-sm:h-dvh max-sm:content-start sm:top-1/2 sm:left-1/2 sm:max-h-[calc(100dvh-2rem)] sm:max-w-lg sm:-translate-x-1/2 sm:-translate-y-1/2 sm:rounded-lg sm:border"
            : "top-1/2 left-1/2 max-h-[calc(100dvh-2rem)] max-w-[calc(100%-2rem)] -translate-x-1/2 -translate-y-1/2 rounded-lg border sm:max-w-lg",
          className,
        )}
        onEscapeKeyDown={(event) => {
          onEscapeKeyDown?.(event);
          if (event.defaultPrevented) return;
          if (escapeBelongsToList(event)) {
            event.preventDefault();
            return;
          }
          holdBack(event);
        }}
        onPointerDownOutside={(event) => {
          onPointerDownOutside?.(event);
          if (!event.defaultPrevented) holdBack(event);
        }}
        {...props}
      >
        <TypedEditsContext.Provider value={edits}>{children}</TypedEditsContext.Provider>
        {showClose && (
          <DialogPrimitive.Close
            className="absolute top-3 right-3 flex size-11 items-center justify-center rounded-xs opacity-70 transition-opacity hover:opacity-100 focus:ring-2 focus:ring-ring focus:ring-offset-2 focus:outline-hidden disabled:pointer-events-none sm:top-4 sm:right-4 sm:size-6 [&_svg]:size-4"
            onClick={(event) => holdBack(event)}
          >
            <X />
            <span className="sr-only">Close</span>
          </DialogPrimitive.Close>
        )}
        {guardTyped && (
          <ConfirmDialog
            open={asking}
            onOpenChange={setAsking}
            title="Unsaved changes"
            message={DISCARD_QUESTION}
            confirmLabel="Discard"
            cancelLabel="Keep editing"
            destructive
            onConfirm={() => close?.()}
          />
        )}
      </DialogPrimitive.Content>
    </DialogPrimitive.Portal>
  );
}

export function DialogHeader({ className, ...props }: ComponentProps<"div">) {
  return <div className={cn("flex flex-col gap-2 pr-10 text-left", className)} {...props} />;
}

export function DialogFooter({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={cn("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)}
      {...props}
    />
  );
}

export function DialogTitle({ className, ...props }: ComponentProps<typeof DialogPrimitive.Title>) {
  return (
    <DialogPrimitive.Title
      className={cn("text-lg leading-none font-semibold", className)}
      {...props}
    />
  );
}

export function DialogDescription({
  className,
  ...props
}: ComponentProps<typeof DialogPrimitive.Description>) {
  return (
    <DialogPrimitive.Description
      className={cn("text-sm text-muted-foreground", className)}
      {...props}
    />
  );
}
