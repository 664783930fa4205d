import { TriangleAlert } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { db, type InventoryRow } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { formatCurrency, formatQuantity } from "@/lib/format";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { Spinner } from "@/shell/components/spinner";
import { toastDeleted } from "@/shell/deleted-toast";

export interface DeleteItemDialogProps {
  item: InventoryRow;
  currency: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onDeleted?: () => void;
}

export function DeleteItemDialog({
  item,
  currency,
  open,
  onOpenChange,
  onDeleted,
}: DeleteItemDialogProps) {
  const [deleting, setDeleting] = useState(false);
  const navigate = useNavigate();
  const [links, setLinks] = useState<{ movements: number; sales: number } | null>(null);

  // The movements that go and the sales that stay, counted when the dialog opens.
  useEffect(() => {
    if (!open) return;
    let current = true;
    setLinks(null);
    db.countInventoryItemLinks(item.id).then(
      (counts) => current && setLinks(counts),
      (error: unknown) => console.error("Error counting the item's history:", error),
    );
    return () => {
      current = false;
    };
  }, [open, item.id]);

  const confirm = async () => {
    setDeleting(true);
    try {
      const deleted = await db.deleteInventoryItem(item.id);
      toastDeleted("Inventory item deleted successfully!", deleted, {
        description: `Deleted. ${item.product_name} has been removed from inventory`,
        onRestored: () => navigate(`/inventory/${item.id}`),
      });
      onDeleted?.();
    } catch (error) {
      console.error("Error deleting inventory item:", error);
      toast.error("Failed to delete inventory item", { description: failureText(error) });
    } finally {
      setDeleting(false);
      onOpenChange(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !deleting && onOpenChange(next)}>
      <DialogContent role="alertdialog" showClose={false}>
        <DialogHeader>
          <DialogTitle>Delete Inventory Item</DialogTitle>
          <DialogDescription>
            Are you sure you want to delete "{item.product_name}"? Settings → Recently deleted keeps
            it, with its movements, for 30 days.
          </DialogDescription>
        </DialogHeader>
        <div className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-800 dark:border-red-900/60 dark:bg-red-950/40 dark:text-red-300">
          <p className="flex items-center gap-2 font-semibold">
            <TriangleAlert className="size-4" aria-hidden="true" />
            Warning
          </p>
          <p className="mt-1">This deletes:</p>
          <ul className="mt-1">
            <li>• Item details and information</li>
            <li>
              • All inventory movement history
              {links && ` (${links.movements} ${links.movements === 1 ? "movement" : "movements"})`}
            </li>
            <li>• Current stock quantity ({formatQuantity(item.quantity, item.unit)})</li>
            <li>• Total value ({formatCurrency(item.total_value ?? 0, currency)})</li>
          </ul>
          {links && links.sales > 0 && (
            <p className="mt-2">
              Kept: {links.sales} {links.sales === 1 ? "sale" : "sales"} of this item, with their
              amounts; only their link to the item is removed.
            </p>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)} disabled={deleting}>
            Cancel
          </Button>
          <Button variant="destructive" onClick={confirm} disabled={deleting}>
            {deleting ? (
              <>
                <Spinner />
                Deleting...
              </>
            ) : (
              "Delete Item"
            )}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
