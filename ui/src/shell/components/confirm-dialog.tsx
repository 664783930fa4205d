import * as DialogPrimitive from "@radix-ui/react-dialog";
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

interface Pending {
  question: string;
  resolve: (yes: boolean) => void;
}

/**
 * A yes/no question in the app's own alert dialog, awaited like the web view's `confirm`:
 * `if (await confirm("Delete?")) ...`. Render `dialog` once in the screen that asks.
 */
export function useConfirm(): {
  confirm: (question: string) => Promise<boolean>;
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
    (question: string) =>
      new Promise<boolean>((resolve) => {
        pendingRef.current?.resolve(false);
        const next = { question, resolve };
        pendingRef.current = next;
        setPending(next);
      }),
    [],
  );

  const dialog = (
    <Dialog open={pending !== null} onOpenChange={(open) => !open && settle(false)}>
      <DialogContent role="alertdialog" showClose={false} className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>Please confirm</DialogTitle>
          <DialogDescription>{pending?.question}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <DialogPrimitive.Close asChild>
            <Button variant="outline">Cancel</Button>
          </DialogPrimitive.Close>
          <Button variant="destructive" onClick={() => settle(true)}>
            OK
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
  return { confirm, dialog };
}
