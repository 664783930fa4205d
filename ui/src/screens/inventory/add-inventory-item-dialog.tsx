import { Plus } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { toast } from "sonner";
import { db, type InventoryRow, type NewInventoryItem } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  DialogTrigger,
} from "@/shell/components/dialog";
import { DialogForm } from "@/shell/components/dialog-form";
import { useFarmStore } from "@/state/farm-store";
import { defaultUnitFor, unitsFor } from "./inventory-options";
import {
  BasicInformation,
  ImportantDates,
  NotesField,
  QualityAndPackaging,
  QuantityAndPricing,
  ReorderSettings,
  emptyItemForm,
  type ItemFormErrors,
  type ItemFormValues,
  type SetField,
} from "./item-form";
import { readNumber } from "./stock-rules";
import { currencyOf, useFarmSettings } from "./use-farm-settings";
import { formatQuantity } from "@/lib/format";

const optionalText = (text: string) => text.trim() || undefined;

function itemFrom(values: ItemFormValues, quantity: number): NewInventoryItem {
  return {
    product_name: values.productName.trim(),
    product_type: values.productType,
    quantity,
    unit: values.unit,
    category: optionalText(values.category),
    location: optionalText(values.location),
    supplier: optionalText(values.supplier),
    batch_lot_number: optionalText(values.batchLotNumber),
    notes: optionalText(values.notes),
    quality_grade: values.qualityGrade,
    packaging_type: values.packagingType,
    purchase_date: values.purchaseDate || undefined,
    expiry_date: values.expiryDate || undefined,
    unit_cost: readNumber(values.unitCost) ?? 0,
    min_stock_level: readNumber(values.minStockLevel) ?? 0,
    max_stock_level: readNumber(values.maxStockLevel) ?? 0,
    reorder_point: readNumber(values.reorderPoint) ?? 0,
    reorder_quantity: readNumber(values.reorderQuantity) ?? 0,
    auto_reorder: values.autoReorder,
  };
}

export interface AddInventoryItemDialogProps {
  /** The control that opens the dialog; an "Add Item" button when not given. */
  trigger?: ReactNode;
  onItemAdded?: (item: InventoryRow) => void;
}

export function AddInventoryItemDialog({ trigger, onItemAdded }: AddInventoryItemDialogProps) {
  const farm = useFarmStore((state) => state.selectedFarm);
  const settings = useFarmSettings(farm?.id);
  const defaultUnit = defaultUnitFor(settings?.measurement_unit);
  const [open, setOpen] = useState(false);
  const [values, setValues] = useState<ItemFormValues>(() => emptyItemForm("kg"));
  const [errors, setErrors] = useState<ItemFormErrors>({});
  const [adding, setAdding] = useState(false);

  useEffect(() => {
    setValues((current) => ({ ...current, unit: defaultUnit }));
  }, [defaultUnit]);

  const set: SetField = (field, value) => {
    setValues((current) => ({ ...current, [field]: value }));
    if (field === "productName" || field === "quantity") {
      setErrors((current) => ({ ...current, [field]: undefined }));
    }
  };

  const save = async (again: boolean): Promise<boolean> => {
    if (!farm) {
      toast.error("No farm selected");
      return false;
    }
    if (!values.productName.trim()) {
      setErrors({ productName: "Product name is required" });
      return false;
    }
    const quantity = readNumber(values.quantity);
    if (quantity === undefined || quantity <= 0) {
      setErrors({ quantity: "Quantity is required and must be greater than 0" });
      return false;
    }
    setErrors({});
    setAdding(true);
    try {
      const stored = await db.createInventoryItem(farm.id, itemFrom(values, quantity));
      toast.success("Inventory item added successfully!", {
        description: `${formatQuantity(quantity, values.unit)} of ${values.productName} added to inventory`,
      });
      if (again) {
        // The next item of the same delivery: where it comes from and how it is kept stay.
        setValues((current) => ({
          ...emptyItemForm(defaultUnit),
          productType: current.productType,
          category: current.category,
          location: current.location,
          unit: current.unit,
          supplier: current.supplier,
          purchaseDate: current.purchaseDate,
          qualityGrade: current.qualityGrade,
          packagingType: current.packagingType,
        }));
      } else {
        setValues(emptyItemForm(defaultUnit));
        setOpen(false);
      }
      onItemAdded?.(stored);
      return true;
    } catch (error) {
      console.error("Error adding inventory item:", error);
      toast.error("Failed to add inventory item", { description: failureText(error) });
      return false;
    } finally {
      setAdding(false);
    }
  };

  const currency = currencyOf(settings);
  const sectionProps = { values, set, disabled: adding };

  return (
    <Dialog open={open} onOpenChange={(next) => !adding && setOpen(next)}>
      <DialogTrigger asChild>
        {trigger ?? (
          <Button>
            <Plus aria-hidden="true" />
            Add Item
          </Button>
        )}
      </DialogTrigger>
      <DialogContent className="sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>Add Inventory Item</DialogTitle>
          <DialogDescription>
            Add a new item to your farm inventory. Fill in the details below.
          </DialogDescription>
        </DialogHeader>
        <DialogForm
          onSave={save}
          onCancel={() => setOpen(false)}
          saving={adding}
          submitLabel={adding ? "Adding Item..." : "Add Item"}
          addAnother
          className="gap-6"
          noValidate
        >
          <BasicInformation {...sectionProps} errors={errors} />
          <QuantityAndPricing
            {...sectionProps}
            errors={errors}
            units={unitsFor(settings ? settings.measurement_unit : null)}
            currency={currency}
          />
          <ReorderSettings {...sectionProps} />
          <QualityAndPackaging {...sectionProps} />
          <ImportantDates {...sectionProps} />
          <NotesField {...sectionProps} />
        </DialogForm>
      </DialogContent>
    </Dialog>
  );
}
