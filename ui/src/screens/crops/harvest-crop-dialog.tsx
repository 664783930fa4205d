import { ArrowRight, Loader2, Scissors } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";
import { toast } from "sonner";
import { db, type CropCycle, type HarvestData } from "@/lib/db";
import { cn } from "@/lib/cn";
import { todayLocal } from "@/lib/dates";
import { formatDisplayDate, formatQuantity } from "@/lib/format";
import { canConvert, convertUnit } from "@/lib/units";
import { failureText } from "@/lib/errors";
import { storedFlag } from "@/lib/stored-values";
import { Badge } from "@/shell/components/badge";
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
import { Textarea } from "@/shell/components/textarea";
import { YIELD_UNITS, type Option } from "./crop-options";
import { OptionSelect } from "./option-select";
import { ProcessHarvestDialog } from "./process-harvest-dialog";
import { compareYield, thousandsFormat } from "./record-logic";

// Units a harvest may be weighed or counted in besides the cycle units.
const EXTRA_HARVEST_UNITS: Option[] = [
  { value: "g", label: "Grams" },
  { value: "oz", label: "Ounces" },
  { value: "liters", label: "Liters" },
  { value: "gallons", label: "Gallons" },
  { value: "pieces", label: "Pieces" },
  { value: "dozen", label: "Dozen" },
];

const GRADES: Option[] = [
  { value: "excellent", label: "Excellent" },
  { value: "good", label: "Good" },
  { value: "fair", label: "Fair" },
  { value: "poor", label: "Poor" },
];

interface HarvestForm {
  harvest_date: string;
  quality_grade: string;
  actual_yield: string;
  unit: string;
  notes: string;
  last_picking: boolean;
}

const freshForm = (cycle: CropCycle): HarvestForm => ({
  harvest_date: todayLocal(),
  quality_grade: "good",
  actual_yield: "",
  unit: cycle.yield_unit,
  notes: "",
  // Until the crop type is known, a picking leaves the crop open: closing it by a slip is worse.
  last_picking: false,
});

/**
 * Records the harvest on the cycle, then hands over to processing. `open` stays true through
 * both steps; the caller hears `onOpenChange(false)` once the flow ends and `onHarvested` only
 * when processing completed.
 */
export function HarvestCropDialog({
  cycle,
  open,
  onOpenChange,
  onHarvested,
}: {
  cycle: CropCycle;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onHarvested: (cycle: CropCycle) => void;
}) {
  const [form, setForm] = useState(() => freshForm(cycle));
  const [saving, setSaving] = useState(false);
  const [lastPickingTouched, setLastPickingTouched] = useState(false);
  const cropTypeId = cycle.crop_type_id ?? null;

  // A crop harvested once closes with its harvest; one picked several times stays open.
  useEffect(() => {
    if (!open || !cropTypeId || lastPickingTouched) return;
    let current = true;
    db.getCropType(cropTypeId)
      .then((cropType) => {
        if (!current || !cropType) return;
        const several = storedFlag(cropType.harvested_several_times);
        setForm((now) => ({ ...now, last_picking: !several }));
      })
      .catch((error: unknown) => console.error("Error loading the crop type:", error));
    return () => {
      current = false;
    };
  }, [open, cropTypeId, lastPickingTouched]);
  const [handover, setHandover] = useState<{ cycle: CropCycle; harvest: HarvestData } | null>(null);
  const set = (change: Partial<HarvestForm>) => setForm((current) => ({ ...current, ...change }));

  const actual = Number(form.actual_yield);
  const expected = cycle.yield_expected ?? 0;
  // The harvest in the cycle's own unit: what is stored as the actual yield and compared.
  const inCycleUnit = Number.isFinite(actual)
    ? convertUnit(actual, form.unit, cycle.yield_unit)
    : null;
  const comparison =
    expected !== 0 && inCycleUnit !== null && actual !== 0
      ? compareYield(expected, inCycleUnit, cycle.yield_unit)
      : null;
  // Only units the harvest can be compared in; the cycle's own unit first.
  const unitOptions: Option[] = [
    ...(YIELD_UNITS.some((option) => option.value === cycle.yield_unit)
      ? []
      : [{ value: cycle.yield_unit, label: cycle.yield_unit }]),
    ...YIELD_UNITS,
    ...EXTRA_HARVEST_UNITS.filter(
      (option) => !YIELD_UNITS.some((known) => known.value === option.value),
    ),
  ].filter((option) => canConvert(option.value, cycle.yield_unit));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!form.harvest_date) {
      toast.error("Harvest date is required");
      return;
    }
    if (!form.actual_yield || !(actual > 0)) {
      toast.error("Actual yield is required and must be greater than 0");
      return;
    }
    setSaving(true);
    try {
      const stored = await db.harvestCropCycle(
        cycle.id,
        form.harvest_date,
        actual,
        form.unit,
        form.last_picking,
      );
      if (form.last_picking) {
        toast.success("Crop harvested successfully!", {
          description: `${cycle.name ?? ""} has been marked as harvested. Now choose how to process it.`,
        });
      } else {
        toast.success("Picking recorded", {
          description: `${cycle.name ?? ""} stays ${stored.status}. Now choose how to process this picking.`,
        });
      }
      setHandover({
        cycle: {
          ...cycle,
          actual_harvest_date: stored.actual_harvest_date,
          yield_actual: stored.yield_actual,
          status: stored.status,
          updated_at: stored.updated_at,
        },
        harvest: {
          quantity: actual,
          unit: form.unit,
          quality_grade: form.quality_grade || null,
          harvest_date: form.harvest_date,
          notes: form.notes || null,
        },
      });
    } catch (error) {
      console.error("Error harvesting crop:", error);
      toast.error("Failed to harvest crop", { description: failureText(error) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <>
      <Dialog open={open && !handover} onOpenChange={(next) => !saving && onOpenChange(next)}>
        <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-xl">
          <form onSubmit={submit} className="grid gap-4">
            <DialogHeader>
              <DialogTitle className="flex items-center gap-2">
                <Scissors aria-hidden="true" className="size-5" />
                Harvest {cycle.name}
              </DialogTitle>
              <DialogDescription>
                Record the harvest details for this crop. The last harvest marks the crop as
                harvested; each picking adds to the actual yield.
              </DialogDescription>
            </DialogHeader>
            <section
              aria-label="Crop Summary"
              className="grid gap-1 rounded-md border bg-muted/40 p-3 text-sm"
            >
              <div className="flex items-center justify-between gap-2">
                <span className="font-medium">Crop Summary</span>
                <Badge variant="outline">{cycle.status}</Badge>
              </div>
              <Line label="Variety:">{cycle.variety || "Not specified"}</Line>
              <Line label="Area:">
                {cycle.area_planted != null
                  ? formatQuantity(cycle.area_planted, cycle.area_unit)
                  : `Not specified ${cycle.area_unit ?? ""}`}
              </Line>
              <Line label="Planted:">
                {cycle.planting_date ? formatDisplayDate(cycle.planting_date) : "Not set"}
              </Line>
              <Line label="Expected Yield:">
                {cycle.yield_expected != null
                  ? `${thousandsFormat.format(cycle.yield_expected)} ${cycle.yield_unit}`
                  : "Not set"}
              </Line>
            </section>
            <div className="grid gap-4 sm:grid-cols-2">
              <FormField label="Harvest Date *">
                <Input
                  type="date"
                  value={form.harvest_date ?? ""}
                  onChange={(event) => set({ harvest_date: event.target.value })}
                  disabled={saving}
                />
              </FormField>
              <FormField label="Quality Grade">
                {(control) => (
                  <OptionSelect
                    control={control}
                    value={form.quality_grade}
                    onChange={(quality_grade) => set({ quality_grade })}
                    options={GRADES}
                    disabled={saving}
                  />
                )}
              </FormField>
            </div>
            <FormField label="Actual Yield *">
              {(control) => (
                <div className="flex gap-2">
                  <Input
                    {...control}
                    type="number"
                    step={0.1}
                    min={0}
                    required
                    placeholder="0.0"
                    className="min-w-0 flex-1"
                    value={form.actual_yield}
                    disabled={saving}
                    onChange={(event) => set({ actual_yield: event.target.value })}
                  />
                  <OptionSelect
                    label="Yield unit"
                    className="w-32"
                    value={form.unit}
                    onChange={(unit) => set({ unit })}
                    options={unitOptions}
                    disabled={saving}
                  />
                </div>
              )}
            </FormField>
            {comparison && (
              <div
                role="status"
                aria-label="Yield Comparison"
                className="grid gap-1 rounded-md border p-3 text-sm"
              >
                <span className="font-medium">Yield Comparison:</span>
                <span className="flex flex-wrap items-center gap-2 text-muted-foreground">
                  Expected: {thousandsFormat.format(expected)} {cycle.yield_unit}
                  <ArrowRight aria-label="→" className="size-4" />
                  Actual: {thousandsFormat.format(actual)} {form.unit}
                  {form.unit !== cycle.yield_unit &&
                    ` (${thousandsFormat.format(inCycleUnit ?? 0)} ${cycle.yield_unit})`}
                </span>
                <span
                  className={cn(
                    "font-medium",
                    comparison.above
                      ? "text-green-700 dark:text-green-400"
                      : "text-red-700 dark:text-red-400",
                  )}
                >
                  {comparison.difference} ({comparison.percentage}%){" "}
                  {comparison.above ? "above expected" : "below expected"}
                </span>
              </div>
            )}
            <label className="flex items-start gap-2 text-sm">
              <input
                type="checkbox"
                className="mt-0.5 size-4 accent-primary"
                checked={form.last_picking}
                disabled={saving}
                onChange={(event) => {
                  setLastPickingTouched(true);
                  set({ last_picking: event.target.checked });
                }}
              />
              <span className="grid gap-0.5">
                <span className="font-medium">Last harvest of this cycle</span>
                <span className="text-muted-foreground">
                  Unchecked, this picking is added to the actual yield and the crop stays open for
                  the next one.
                </span>
              </span>
            </label>
            <FormField label="Harvest Notes">
              <Textarea
                rows={4}
                placeholder="Record any observations about the harvest, quality, conditions, or other relevant details..."
                value={form.notes}
                disabled={saving}
                onChange={(event) => set({ notes: event.target.value })}
              />
            </FormField>
            <DialogFooter>
              <Button
                type="button"
                variant="outline"
                onClick={() => onOpenChange(false)}
                disabled={saving}
              >
                Cancel
              </Button>
              <Button type="submit" disabled={saving}>
                {saving ? (
                  <>
                    <Loader2 aria-hidden="true" className="animate-spin" />
                    Harvesting...
                  </>
                ) : (
                  "Complete Harvest"
                )}
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>
      {handover && (
        <ProcessHarvestDialog
          open={open}
          onOpenChange={(next) => {
            if (next) return;
            setHandover(null);
            onOpenChange(false);
          }}
          cycle={handover.cycle}
          harvest={handover.harvest}
          onProcessed={() => {
            onHarvested(handover.cycle);
            setForm(freshForm(cycle));
          }}
        />
      )}
    </>
  );
}

function Line({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="flex justify-between gap-2">
      <span className="text-muted-foreground">{label}</span>
      <span className="text-right">{children}</span>
    </div>
  );
}
