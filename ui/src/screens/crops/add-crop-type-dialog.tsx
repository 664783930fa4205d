import { Plus } from "lucide-react";
import { useState, type FormEvent, type ReactNode } from "react";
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
import { AREA_UNITS } from "./crop-options";
import { CropTypeFields, NEW_CROP_TYPE, formOf, type CropTypeValues } from "./crop-type-fields";

const TEXTS = {
  nameLabel: "Crop Name *",
  namePlaceholder: "e.g., Tomatoes, Corn, Wheat",
  varietyPlaceholder: "e.g., Roma, Sweet Corn, Winter Wheat",
  yieldLabel: "Expected Yield per Unit",
  notesRows: 4,
  notesPlaceholder: "Growing tips, soil requirements, pest management notes, etc...",
};

export function AddCropTypeDialog({
  farmId,
  areaUnit,
  onCreated,
  trigger,
}: {
  farmId: string;
  /** The farm's own area unit, the one a new crop type starts with. */
  areaUnit?: string;
  onCreated?: (cropType: CropType) => void;
  trigger?: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const fresh = (): CropTypeValues =>
    areaUnit && AREA_UNITS.some((unit) => unit.value === areaUnit)
      ? { ...NEW_CROP_TYPE, area_unit: areaUnit }
      : NEW_CROP_TYPE;
  const [values, setValues] = useState<CropTypeValues>(fresh);
  const [saving, setSaving] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!values.name.trim()) {
      toast.error("Crop type name is required");
      return;
    }
    setSaving(true);
    try {
      const created = await db.createCropType(farmId, formOf(values));
      toast.success("Crop type created successfully!", {
        description: `${created.name} has been added to your crop types.`,
      });
      setValues(fresh());
      setOpen(false);
      onCreated?.(created);
    } catch (error) {
      console.error("Error creating crop type:", error);
      toast.error("Failed to create crop type", { description: failureText(error) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (saving) return;
        // The farm's unit may have arrived after the dialog was first drawn.
        if (next) setValues(fresh());
        setOpen(next);
      }}
    >
      <DialogTrigger asChild>
        {trigger ?? (
          <Button>
            <Plus aria-hidden="true" />
            Add Crop Type
          </Button>
        )}
      </DialogTrigger>
      <DialogContent className="sm:max-w-2xl">
        <form onSubmit={submit} className="grid gap-4">
          <DialogHeader>
            <DialogTitle>Add New Crop Type</DialogTitle>
            <DialogDescription>
              Create a crop type template that can be used to start multiple growing cycles.
            </DialogDescription>
          </DialogHeader>
          <CropTypeFields
            values={values}
            onChange={(field, value) => setValues((current) => ({ ...current, [field]: value }))}
            texts={TEXTS}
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
                  Creating...
                </>
              ) : (
                "Create Crop Type"
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
