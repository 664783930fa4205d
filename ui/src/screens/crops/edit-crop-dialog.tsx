import { Pencil } from "lucide-react";
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { toast } from "sonner";
import { db, type CropCycle } from "@/lib/db";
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
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { Spinner } from "@/shell/components/spinner";
import { Textarea } from "@/shell/components/textarea";
import { EDIT_AREA_UNITS, EDIT_STATUSES, EDIT_YIELD_UNITS } from "./crop-options";
import { OptionSelect } from "./option-select";

interface EditValues {
  cycle_name: string;
  status: string;
  planting_date: string;
  expected_harvest_date: string;
  area_planted: string;
  area_unit: string;
  yield_expected: string;
  yield_unit: string;
  notes: string;
}

const text = (value: string | number | null | undefined) => (value == null ? "" : String(value));

const valuesOf = (cycle: CropCycle): EditValues => ({
  cycle_name: cycle.cycle_name || cycle.name || "",
  status: cycle.status,
  planting_date: text(cycle.planting_date),
  expected_harvest_date: text(cycle.expected_harvest_date),
  area_planted: text(cycle.area_planted),
  area_unit: cycle.area_unit,
  yield_expected: text(cycle.yield_expected),
  yield_unit: cycle.yield_unit,
  notes: text(cycle.notes),
});

/**
 * Controlled by the caller when `open` is given (the cycle cards open it from their menu);
 * otherwise the trigger opens it.
 */
export function EditCropDialog({
  cycle,
  onUpdated,
  trigger,
  open: openProp,
  onOpenChange,
}: {
  cycle: CropCycle;
  onUpdated: (cycle: CropCycle) => void;
  trigger?: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}) {
  const [ownOpen, setOwnOpen] = useState(false);
  const open = openProp ?? ownOpen;
  const setOpen = onOpenChange ?? setOwnOpen;
  const [values, setValues] = useState<EditValues>(() => valuesOf(cycle));
  const [saving, setSaving] = useState(false);

  useEffect(() => setValues(valuesOf(cycle)), [cycle]);

  const set = (change: Partial<EditValues>) => setValues((current) => ({ ...current, ...change }));
  const field = (name: keyof EditValues) => ({
    value: values[name],
    disabled: saving,
    onChange: (event: { target: { value: string } }) => set({ [name]: event.target.value }),
  });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const name = values.cycle_name.trim();
    if (!name) {
      toast.error("Crop name is required");
      return;
    }
    setSaving(true);
    try {
      const updated = await db.updateCropCycle(cycle, values);
      toast.success("Crop updated successfully!", { description: `${name} has been updated.` });
      setOpen(false);
      onUpdated(updated);
    } catch (error) {
      console.error("Error updating crop:", error);
      toast.error("Failed to update crop", { description: failureText(error) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && setOpen(next)}>
      {(trigger !== undefined || openProp === undefined) && (
        <DialogTrigger asChild>
          {trigger ?? (
            <Button variant="ghost">
              <Pencil aria-hidden="true" />
              Edit Crop
            </Button>
          )}
        </DialogTrigger>
      )}
      <DialogContent className="sm:max-w-xl">
        <form onSubmit={submit} className="grid gap-4">
          <DialogHeader>
            <DialogTitle>Edit Crop</DialogTitle>
            <DialogDescription>
              Update the crop information and track its progress.
            </DialogDescription>
          </DialogHeader>
          <div className="grid items-start gap-4 sm:grid-cols-2">
            <FormField label="Crop Name *">
              <Input required placeholder="e.g., Corn, Wheat, Tomatoes" {...field("cycle_name")} />
            </FormField>
            <FormField label="Status">
              {(control) => (
                <OptionSelect
                  control={control}
                  value={values.status}
                  onChange={(status) => set({ status })}
                  options={EDIT_STATUSES}
                  disabled={saving}
                />
              )}
            </FormField>
            <FormField label="Planting Date">
              <Input type="date" {...field("planting_date")} />
            </FormField>
            <FormField label="Expected Harvest Date">
              <Input type="date" {...field("expected_harvest_date")} />
            </FormField>
            <FormField label="Area Planted">
              {(control) => (
                <div className="flex gap-2">
                  <Input
                    {...control}
                    type="number"
                    step={0.1}
                    min={0}
                    placeholder="0.0"
                    className="min-w-0 flex-1"
                    {...field("area_planted")}
                  />
                  <OptionSelect
                    label="Area unit"
                    className="w-28"
                    value={values.area_unit}
                    onChange={(area_unit) => set({ area_unit })}
                    options={EDIT_AREA_UNITS}
                    disabled={saving}
                  />
                </div>
              )}
            </FormField>
            <FormField label="Expected Yield">
              {(control) => (
                <div className="flex gap-2">
                  <Input
                    {...control}
                    type="number"
                    step={0.1}
                    min={0}
                    placeholder="0.0"
                    className="min-w-0 flex-1"
                    {...field("yield_expected")}
                  />
                  <OptionSelect
                    label="Yield unit"
                    className="w-28"
                    value={values.yield_unit}
                    onChange={(yield_unit) => set({ yield_unit })}
                    options={EDIT_YIELD_UNITS}
                    disabled={saving}
                  />
                </div>
              )}
            </FormField>
            <FormField label="Notes" className="sm:col-span-2">
              <Textarea
                rows={3}
                placeholder="Additional notes about this crop..."
                {...field("notes")}
              />
            </FormField>
          </div>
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
                "Update Crop"
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
