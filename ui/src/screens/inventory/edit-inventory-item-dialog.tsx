import { useState, type FormEvent, type ReactNode } from "react";
import { toast } from "sonner";
import { db, type Changes, type InventoryRow } from "@/lib/db";
import { nowIso, todayLocal } from "@/lib/dates";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DialogTrigger,
} from "@/shell/components/dialog";
import { Spinner } from "@/shell/components/spinner";
import { useFarmStore } from "@/state/farm-store";
import { unitsFor } from "./inventory-options";
import {
  BasicInformation,
  ImportantDates,
  NotesField,
  QualityAndPackaging,
  QuantityAndPricing,
  type ItemFormErrors,
  type ItemFormValues,
  type SetField,
} from "./item-form";
import { readNumber, statusAfterChange } from "./stock-rules";
import { currencyOf, useFarmSettings } from "./use-farm-settings";

const numberText = (value: number | null | undefined) =>
  value === null || value === undefined ? "" : String(value);

function valuesOf(item: InventoryRow): ItemFormValues {
  return {
    productName: item.product_name,
    productType: item.product_type,
    category: item.category ?? "",
    location: item.location ?? "",
    quantity: numberText(item.quantity),
    unit: item.unit,
    unitCost: numberText(item.unit_cost),
    minStockLevel: numberText(item.min_stock_level),
    maxStockLevel: numberText(item.max_stock_level),
    reorderPoint: "",
    reorderQuantity: "",
    autoReorder: false,
    qualityGrade: item.quality_grade || "standard",
    packagingType: item.packaging_type || "bulk",
    batchLotNumber: item.batch_lot_number ?? "",
    supplier: item.supplier ?? "",
    purchaseDate: item.purchase_date || todayLocal(),
    expiryDate: item.expiry_date ?? "",
    notes: item.notes ?? "",
  };
}

// Absent entries are not written, so an optional field emptied here keeps its stored value.
const optionalText = (text: string) => text.trim() || undefined;

function changesFrom(values: ItemFormValues, quantity: number): Changes<InventoryRow> {
  const unitCost = readNumber(values.unitCost) ?? 0;
  const minStockLevel = readNumber(values.minStockLevel) ?? 0;
  return {
    product_name: values.productName.trim(),
    product_type: values.productType,
    category: values.category || undefined,
    quantity,
    unit: values.unit,
    status: statusAfterChange(quantity, minStockLevel),
    quality_grade: values.qualityGrade,
    packaging_type: values.packagingType,
    unit_cost: unitCost,
    total_value: quantity * unitCost,
    location: optionalText(values.location),
    supplier: optionalText(values.supplier),
    purchase_date: values.purchaseDate || undefined,
    expiry_date: values.expiryDate || undefined,
    batch_lot_number: optionalText(values.batchLotNumber),
    min_stock_level: minStockLevel,
    max_stock_level: readNumber(values.maxStockLevel) ?? 0,
    notes: optionalText(values.notes),
  };
}

export interface EditInventoryItemDialogProps {
  item: InventoryRow;
  trigger?: ReactNode;
  /** Controlled use, e.g. from a menu entry. */
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  onItemUpdated?: (item: InventoryRow) => void;
}

export function EditInventoryItemDialog({
  item,
  trigger,
  open: controlledOpen,
  onOpenChange,
  onItemUpdated,
}: EditInventoryItemDialogProps) {
  const farm = useFarmStore((state) => state.selectedFarm);
  const settings = useFarmSettings(farm?.id);
  const [ownOpen, setOwnOpen] = useState(false);
  const open = controlledOpen ?? ownOpen;
  const [values, setValues] = useState<ItemFormValues>(() => valuesOf(item));
  const [errors, setErrors] = useState<ItemFormErrors>({});
  const [updating, setUpdating] = useState(false);

  const setOpen = (next: boolean) => {
    if (updating) return;
    if (next) {
      setValues(valuesOf(item));
      setErrors({});
    }
    setOwnOpen(next);
    onOpenChange?.(next);
  };

  const set: SetField = (field, value) => {
    setValues((current) => ({ ...current, [field]: value }));
    if (field === "productName" || field === "quantity") {
      setErrors((current) => ({ ...current, [field]: undefined }));
    }
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!farm) {
      toast.error("No farm selected");
      return;
    }
    if (!values.productName.trim()) {
      setErrors({ productName: "Product name is required" });
      return;
    }
    const quantity = readNumber(values.quantity) ?? 0;
    if (quantity <= 0) {
      setErrors({ quantity: "Quantity must be greater than 0" });
      return;
    }
    setErrors({});
    setUpdating(true);
    try {
      const changes = changesFrom(values, quantity);
      await db.updateInventoryItem(item.id, changes);
      toast.success("Inventory item updated successfully!", {
        description: `${changes.product_name} has been updated`,
      });
      const written = Object.fromEntries(
        Object.entries(changes).filter(([, value]) => value !== undefined),
      );
      setUpdating(false);
      setOwnOpen(false);
      onOpenChange?.(false);
      onItemUpdated?.({ ...item, ...written, updated_at: nowIso() });
    } catch (error) {
      console.error("Error updating inventory item:", error);
      toast.error("Failed to update inventory item", { description: failureText(error) });
      setUpdating(false);
    }
  };

  const sectionProps = { values, set, disabled: updating };

  return (
    <Dialog open={open} onOpenChange={setOpen}>
      {trigger && <DialogTrigger asChild>{trigger}</DialogTrigger>}
      <DialogContent className="sm:max-w-2xl">
        <form onSubmit={submit} className="grid gap-6" noValidate>
          <DialogHeader>
            <DialogTitle>Edit Inventory Item</DialogTitle>
            <DialogDescription>Update the details for {item.product_name}.</DialogDescription>
          </DialogHeader>
          <BasicInformation {...sectionProps} errors={errors} />
          <QuantityAndPricing
            {...sectionProps}
            errors={errors}
            units={unitsFor(settings ? settings.measurement_unit : null)}
            currency={currencyOf(settings)}
          />
          <QualityAndPackaging {...sectionProps} />
          <ImportantDates {...sectionProps} plain />
          <NotesField {...sectionProps} />
          <DialogFooter>
            <Button variant="outline" onClick={() => setOpen(false)} disabled={updating}>
              Cancel
            </Button>
            <Button type="submit" disabled={updating}>
              {updating ? (
                <>
                  <Spinner />
                  Updating...
                </>
              ) : (
                "Update Item"
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
