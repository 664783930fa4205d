import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";

/** Asks before an import or restore replaces every record. */
export function ReplaceDataDialog({
  isOpen,
  title,
  source,
  confirmLabel,
  onConfirm,
  onDismiss,
}: {
  isOpen: boolean;
  title: string;
  source: string;
  confirmLabel: string;
  onConfirm: () => void;
  onDismiss: () => void;
}) {
  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onDismiss()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>
            Every record in Ploverly will be replaced with the records in {source}. Your current
            records are backed up first, so you can return to them from the backup list.
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={onDismiss}>
            Cancel
          </Button>
          <Button onClick={onConfirm}>{confirmLabel}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
