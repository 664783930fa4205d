import { Plus, Sprout } from "lucide-react";
import { areaUnitSingular, yieldPerArea } from "@/lib/units";
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { toast } from "sonner";
import { db, type CropCycle, type CropType } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Badge } from "@/shell/components/badge";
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
import {
  expectedHarvestFor,
  expectedYieldFor,
  isOfferedForUsage,
  numberOr0,
  prefillCycle,
  type StartCycleValues,
} from "./crop-logic";
import { AREA_UNITS, YIELD_UNITS } from "./crop-options";
import { InventoryUsage, type UsageEntry, type UsageItem } from "./inventory-usage";
import { OptionSelect } from "./option-select";
import { formatQuantity } from "@/lib/format";

/** The first refusal of the form as the dialog checks it, or null. */
function refusalOf(values: StartCycleValues, entries: UsageEntry[]): string | null {
  if (!values.cycle_name.trim()) return "Cycle name is required";
  if (!values.planting_date) return "Planting date is required";
  for (const { item, quantityUsed } of entries) {
    const quantity = numberOr0(quantityUsed);
    if (quantity <= 0) return `Please enter a valid quantity for ${item.product_name}`;
    if (quantity > item.quantity) {
      return `Not enough ${item.product_name} in stock. Available: ${formatQuantity(item.quantity, item.unit)}`;
    }
  }
  return null;
}

export function StartCycleDialog({
  cropType,
  farmId,
  onStarted,
  trigger,
}: {
  cropType: CropType;
  farmId: string;
  onStarted: (cycle: CropCycle) => void;
  trigger?: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const [values, setValues] = useState<StartCycleValues>(() => prefillCycle(cropType));
  const [items, setItems] = useState<UsageItem[]>([]);
  const [entries, setEntries] = useState<UsageEntry[]>([]);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open || !farmId) return;
    let current = true;
    db.getInventoryByFarm(farmId)
      .then((rows) => {
        if (current) setItems(rows.filter(isOfferedForUsage));
      })
      .catch((error: unknown) => console.error("Error loading inventory items:", error));
    return () => {
      current = false;
    };
  }, [open, farmId]);

  const set = (change: Partial<StartCycleValues>) =>
    setValues((current) => ({ ...current, ...change }));

  const setPlantingDate = (day: string) =>
    set(
      day
        ? { planting_date: day, expected_harvest_date: expectedHarvestFor(cropType, day) }
        : { planting_date: day },
    );

  const setArea = (text: string) => {
    const area = numberOr0(text);
    set(
      area
        ? { area_planted: text, yield_expected: expectedYieldFor(cropType, area) }
        : { area_planted: text },
    );
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const refusal = refusalOf(values, entries);
    if (refusal) {
      toast.error(refusal);
      return;
    }
    setSaving(true);
    try {
      const cycle = await db.startCropCycle(
        cropType,
        farmId,
        values,
        entries.map((entry) => ({
          itemId: entry.item.id,
          quantityUsed: numberOr0(entry.quantityUsed),
          notes: entry.notes,
        })),
      );
      toast.success("Crop cycle started successfully!", {
        description: `${values.cycle_name} has been planned and is ready for tracking.`,
      });
      setValues(prefillCycle(cropType));
      setEntries([]);
      setOpen(false);
      onStarted(cycle);
    } catch (error) {
      console.error("Error starting crop cycle:", error);
      toast.error("Failed to start crop cycle", { description: failureText(error) });
    } finally {
      setSaving(false);
    }
  };

  const area = numberOr0(values.area_planted);
  return (
    <Dialog open={open} onOpenChange={(next) => !saving && setOpen(next)}>
      <DialogTrigger asChild>
        {trigger ?? (
          <Button variant="outline" size="sm">
            <Plus aria-hidden="true" />
            Start New Cycle
          </Button>
        )}
      </DialogTrigger>
      <DialogContent className="sm:max-w-2xl">
        <form onSubmit={submit} className="grid gap-4">
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <Sprout className="size-5 text-green-600" aria-hidden="true" />
              Start New Crop Cycle
            </DialogTitle>
            <DialogDescription>
              Create a new growing cycle using the {cropType.name} template. The form is pre-filled
              with template data.
            </DialogDescription>
          </DialogHeader>

          <TemplateSummary cropType={cropType} />

          <FormField label="Cycle Name *">
            <Input
              required
              placeholder="e.g., Tomatoes - 2024 Spring"
              value={values.cycle_name}
              disabled={saving}
              onChange={(event) => set({ cycle_name: event.target.value })}
            />
          </FormField>

          <div className="grid items-start gap-4 sm:grid-cols-2">
            <FormField label="Planting Date *">
              <Input
                type="date"
                value={values.planting_date ?? ""}
                onChange={(event) => setPlantingDate(event.target.value)}
                disabled={saving}
              />
            </FormField>
            <FormField
              label="Expected Harvest Date"
              description={
                cropType.typical_growing_days && values.planting_date
                  ? `Auto-calculated based on ${cropType.typical_growing_days} typical growing days`
                  : undefined
              }
            >
              <Input
                type="date"
                value={values.expected_harvest_date ?? ""}
                onChange={(event) => set({ expected_harvest_date: event.target.value })}
                disabled={saving}
              />
            </FormField>

            <FormField label="Area to Plant">
              {(control) => (
                <div className="flex gap-2">
                  <Input
                    {...control}
                    type="number"
                    step="any"
                    min={0}
                    placeholder="0.0"
                    className="min-w-0 flex-1"
                    value={values.area_planted}
                    disabled={saving}
                    onChange={(event) => setArea(event.target.value)}
                  />
                  <OptionSelect
                    label="Area unit"
                    className="w-36"
                    value={values.area_unit}
                    onChange={(value) => set({ area_unit: value })}
                    options={AREA_UNITS}
                    disabled={saving}
                  />
                </div>
              )}
            </FormField>
            <FormField
              label="Expected Yield"
              description={
                cropType.typical_yield_per_unit && area
                  ? `Auto-calculated: ${area} ${values.area_unit} × ${yieldPerArea(cropType.typical_yield_per_unit, cropType.yield_unit, cropType.area_unit)}`
                  : undefined
              }
            >
              {(control) => (
                <div className="flex gap-2">
                  <Input
                    {...control}
                    type="number"
                    step="any"
                    min={0}
                    placeholder="0.0"
                    className="min-w-0 flex-1"
                    value={values.yield_expected}
                    disabled={saving}
                    onChange={(event) => set({ yield_expected: event.target.value })}
                  />
                  <OptionSelect
                    label="Yield unit"
                    className="w-28"
                    value={values.yield_unit}
                    onChange={(value) => set({ yield_unit: value })}
                    options={YIELD_UNITS}
                    disabled={saving}
                  />
                </div>
              )}
            </FormField>
          </div>

          <InventoryUsage items={items} entries={entries} onChange={setEntries} disabled={saving} />

          <FormField label="Cycle Notes">
            <Textarea
              rows={4}
              placeholder="Add any specific notes for this growing cycle..."
              value={values.notes}
              disabled={saving}
              onChange={(event) => set({ notes: event.target.value })}
            />
          </FormField>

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
                  Starting Cycle...
                </>
              ) : (
                <>
                  <Sprout aria-hidden="true" />
                  Start Crop Cycle
                </>
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

function TemplateSummary({ cropType }: { cropType: CropType }) {
  return (
    <div className="grid gap-1 rounded-lg border bg-muted/40 p-3 text-sm">
      <div className="flex flex-wrap items-center gap-2 font-medium">
        Template: {cropType.name}
        {cropType.category && <Badge variant="outline">{cropType.category}</Badge>}
      </div>
      <dl className="grid grid-cols-[auto_1fr] gap-x-2 gap-y-0.5 text-muted-foreground">
        <dt>Variety:</dt>
        <dd>{cropType.variety || "Not specified"}</dd>
        <dt>Typical Growing Days:</dt>
        <dd>{cropType.typical_growing_days ?? "Not set"}</dd>
        <dt>Expected Yield per {areaUnitSingular(cropType.area_unit)}:</dt>
        <dd>
          {cropType.typical_yield_per_unit
            ? `${cropType.typical_yield_per_unit} ${cropType.yield_unit}`
            : "Not set"}
        </dd>
      </dl>
    </div>
  );
}
