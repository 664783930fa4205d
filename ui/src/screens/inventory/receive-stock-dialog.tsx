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
import { Input } from "@/shell/components/input";
import { Spinner } from "@/shell/components/spinner";
import { unitLabel } from "./inventory-options";
import { NumberInput } from "./item-form";
import { readNumber } from "./stock-rules";
import { currencyCode, formatQuantity } from "@/lib/format";

interface ReceiveForm {
  quantity: string;
  unitCost: string;
  supplier: string;
  reason: string;
}

const freshForm = (item: InventoryRow): ReceiveForm => ({
  quantity: item.reorder_quantity > 0 ? String(item.reorder_quantity) : "",
  unitCost: String(item.unit_cost ?? 0),
  supplier: item.supplier ?? "",
  reason: "Restock",
});

export interface ReceiveStockDialogProps {
  item: InventoryRow;
  currency: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onReceived?: () => void;
}

/** Restocking through the movement trail, so every addition is audited. */
export function ReceiveStockDialog({
  item,
  currency,
  open,
  onOpenChange,
  onReceived,
}: ReceiveStockDialogProps) {
  const [form, setForm] = useState<ReceiveForm>(() => freshForm(item));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const setOpen = (next: boolean) => {
    if (saving) return;
    if (next) {
      setForm(freshForm(item));
      setError(null);
    }
    onOpenChange(next);
  };
  const set = (field: keyof ReceiveForm, value: string) => {
    setForm((current) => ({ ...current, [field]: value }));
    setError(null);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const quantity = readNumber(form.quantity);
    if (quantity === undefined || quantity <= 0) {
      setError("Quantity received must be greater than 0");
      return;
    }
    const unitCost = readNumber(form.unitCost) ?? 0;
    if (unitCost < 0) {
      setError("Unit cost cannot be negative");
      return;
    }
    setSaving(true);
    try {
      await db.receiveInventoryStock(
        item.id,
        quantity,
        unitCost,
        form.supplier.trim() || null,
        form.reason.trim() || "Restock",
      );
      toast.success("Stock received successfully!", {
        description: `${formatQuantity(quantity, item.unit)} of ${item.product_name} added to inventory`,
      });
      setSaving(false);
      onOpenChange(false);
      onReceived?.();
    } catch (caught) {
      console.error("Error receiving stock:", caught);
      toast.error("Failed to receive stock", { description: failureText(caught) });
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent>
        <form onSubmit={submit} className="grid gap-4" noValidate>
          <DialogHeader>
            <DialogTitle>Receive Stock</DialogTitle>
            <DialogDescription>
              Add a delivery of {item.product_name} to stock. Current stock:{" "}
              {formatQuantity(item.quantity, item.unit)}.
            </DialogDescription>
          </DialogHeader>
          <FormField label="Quantity Received *" error={error}>
            {(control) => (
              <div className="flex gap-2">
                <NumberInput
                  {...control}
                  value={form.quantity}
                  step="0.1"
                  min="0"
                  disabled={saving}
                  onChange={(value) => set("quantity", value)}
                />
                <span className="flex h-9 shrink-0 items-center text-sm text-muted-foreground">
                  {unitLabel(item.unit)}
                </span>
              </div>
            )}
          </FormField>
          <FormField label={`Unit Cost (${currencyCode(currency)})`}>
            <NumberInput
              value={form.unitCost}
              step="0.01"
              min="0"
              disabled={saving}
              onChange={(value) => set("unitCost", value)}
            />
          </FormField>
          <FormField label="Supplier">
            <Input
              value={form.supplier}
              disabled={saving}
              onChange={(event) => set("supplier", event.target.value)}
            />
          </FormField>
          <FormField label="Reason">
            <Input
              value={form.reason}
              disabled={saving}
              onChange={(event) => set("reason", event.target.value)}
            />
          </FormField>
          <DialogFooter>
            <Button variant="outline" onClick={() => setOpen(false)} disabled={saving}>
              Cancel
            </Button>
            <Button type="submit" disabled={saving}>
              {saving ? (
                <>
                  <Spinner />
                  Receiving...
                </>
              ) : (
                "Receive Stock"
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
