import { Pencil } from "lucide-react";
import { storedFlag } from "@/lib/stored-values";
import { areaUnitSingular } from "@/lib/units";
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { toast } from "sonner";
import { db, type CropType } from "@/lib/db";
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
import { CropTypeFields, NEW_CROP_TYPE, formOf, type CropTypeValues } from "./crop-type-fields";

const text = (value: string | number | null | undefined) => (value == null ? "" : String(value));

const valuesOf = (row: CropType): CropTypeValues => ({
  name: row.name ?? "",
  variety: text(row.variety),
  category: text(row.category),
  typical_growing_days: text(row.typical_growing_days),
  typical_yield_per_unit: text(row.typical_yield_per_unit),
  yield_unit: row.yield_unit || "kg",
  area_unit: row.area_unit || "acres",
  notes: text(row.notes),
  harvested_several_times: storedFlag(row.harvested_several_times) ? "1" : "0",
});

export function EditCropTypeDialog({
  cropTypeId,
  onUpdated,
  trigger,
}: {
  cropTypeId: string;
  onUpdated?: (cropType: CropType) => void;
  trigger?: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const [values, setValues] = useState<CropTypeValues>({ ...NEW_CROP_TYPE, category: "" });
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open) return;
    let current = true;
    db.getCropType(cropTypeId)
      .then((row) => {
        if (current && row) setValues(valuesOf(row));
      })
      .catch((error: unknown) => {
        console.error("Error loading crop type:", error);
        toast.error("Failed to load crop type data");
      });
    return () => {
      current = false;
    };
  }, [open, cropTypeId]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!values.name.trim()) {
      toast.error("Crop type name is required");
      return;
    }
    setSaving(true);
    try {
      const updated = await db.updateCropType(cropTypeId, formOf(values));
      toast.success("Crop type updated successfully!", {
        description: `${updated.name} has been updated.`,
      });
      setOpen(false);
      onUpdated?.(updated);
    } catch (error) {
      console.error("Error updating crop type:", error);
      toast.error("Failed to update crop type", { description: failureText(error) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && setOpen(next)}>
      <DialogTrigger asChild>
        {trigger ?? (
          <Button variant="ghost">
            <Pencil aria-hidden="true" />
            Edit Crop Type
          </Button>
        )}
      </DialogTrigger>
      <DialogContent className="sm:max-w-2xl">
        <form onSubmit={submit} className="grid gap-4">
          <DialogHeader>
            <DialogTitle>Edit Crop Type</DialogTitle>
            <DialogDescription>Update the crop type template information.</DialogDescription>
          </DialogHeader>
          <CropTypeFields
            values={values}
            onChange={(field, value) => setValues((current) => ({ ...current, [field]: value }))}
            texts={{
              nameLabel: "Crop Type Name *",
              namePlaceholder: "e.g., Corn, Wheat, Tomatoes",
              varietyPlaceholder: "e.g., Sweet Corn, Winter Wheat",
              categoryPlaceholder: "Select category",
              yieldLabel: `Typical Yield per ${areaUnitSingular(values.area_unit)}`,
              notesRows: 3,
              notesPlaceholder: "Additional notes about this crop type...",
            }}
            disabled={saving}
          />
          <DialogFooter>
            <Button
              type="button"
              variant="outline"
              onClick={() => setOpen(false)}
              disabled={saving}
            >
              Cancel
            </Button>
            <Button type="submit" disabled={saving}>
              {saving ? (
                <>
                  <Spinner />
                  Updating...
                </>
              ) : (
                "Update Crop Type"
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
