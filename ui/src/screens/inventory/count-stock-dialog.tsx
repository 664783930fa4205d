import { useState, type FormEvent } from "react";
import { toast } from "sonner";
import { db, type InventoryRow } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { FormField } from "@/shell/components/form-field";
import { Spinner } from "@/shell/components/spinner";
import { unitLabel } from "./inventory-options";
import { NumberInput } from "./item-form";
import { readNumber } from "./stock-rules";
import { formatQuantity } from "@/lib/format";

export interface CountStockDialogProps {
  item: InventoryRow;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onCounted?: () => void;
}

/** A physical count: the difference to the record becomes one "adjustment" movement. */
export function CountStockDialog({ item, open, onOpenChange, onCounted }: CountStockDialogProps) {
  const [counted, setCounted] = useState(() => String(item.quantity));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const setOpen = (next: boolean) => {
    if (saving) return;
    if (next) {
      setCounted(String(item.quantity));
      setError(null);
    }
    onOpenChange(next);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const value = readNumber(counted);
    if (value === undefined || value < 0) {
      setError("Counted quantity must be 0 or more");
      return;
    }
    const difference = value - item.quantity;
    if (difference === 0) {
      toast.success("Stock count matches the record", {
        description: `${item.product_name}: ${value} ${item.unit}; nothing was changed`,
      });
      onOpenChange(false);
      return;
    }
    setSaving(true);
    try {
      await db.updateInventoryQuantity(
        item.id,
        difference,
        `Stock count: recorded ${item.quantity}, counted ${value}`,
        null,
        "adjustment",
      );
      toast.success("Stock count recorded successfully!", {
        description: `${item.product_name} is now ${value} ${item.unit}`,
      });
      setSaving(false);
      onOpenChange(false);
      onCounted?.();
    } catch (caught) {
      console.error("Error recording stock count:", caught);
      toast.error("Failed to record stock count", { description: failureText(caught) });
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent>
        <form onSubmit={submit} className="grid gap-4" noValidate>
          <DialogHeader>
            <DialogTitle>Count Stock</DialogTitle>
            <DialogDescription>
              Enter the quantity of {item.product_name} you counted. The record shows{" "}
              {formatQuantity(item.quantity, item.unit)}; any difference is saved as an adjustment.
            </DialogDescription>
          </DialogHeader>
          <FormField label="Counted Quantity *" error={error}>
            {(control) => (
              <div className="flex gap-2">
                <NumberInput
                  {...control}
                  value={counted}
                  step="0.1"
                  min="0"
                  disabled={saving}
                  onChange={(text) => {
                    setCounted(text);
                    setError(null);
                  }}
                />
                <span className="flex h-9 shrink-0 items-center text-sm text-muted-foreground">
                  {unitLabel(item.unit)}
                </span>
              </div>
            )}
          </FormField>
          <DialogFooter>
            <Button variant="outline" onClick={() => setOpen(false)} disabled={saving}>
              Cancel
            </Button>
            <Button type="submit" disabled={saving}>
              {saving ? (
                <>
                  <Spinner />
                  Saving...
                </>
              ) : (
                "Save Count"
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
