import { Loader2 } from "lucide-react";
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { toast } from "sonner";
import { db, type CropCycle, type CropRecord, type RecordSettings } from "@/lib/db";
import { parseCalendarDate, todayLocal } from "@/lib/dates";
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
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import { Textarea } from "@/shell/components/textarea";
import { useFarmStore } from "@/state/farm-store";
import {
  emptyRecordValues,
  enterValue,
  fieldLabel,
  fieldOptions,
  fieldStep,
  fieldProblem,
  optionLabel,
  recordData,
  systemOf,
  type RecordValues,
} from "./record-logic";
import { STOCK_DRAWING_TYPES, recordTypeForm, type RecordField } from "./record-types";
import { formatDisplayDate, formatQuantity } from "@/lib/format";
import { isOfferedForUsage, numberOr0 } from "./crop-logic";
import { InventoryUsage, type UsageEntry, type UsageItem } from "./inventory-usage";

const DEFAULT_SETTINGS: RecordSettings = { measurement_unit: "metric", currency: "GHS" };

/** The settings every record is entered in, for the selected farm. */
function useRecordSettings(): RecordSettings {
  const farmId = useFarmStore((state) => state.selectedFarm?.id ?? null);
  const [settings, setSettings] = useState(DEFAULT_SETTINGS);
  useEffect(() => {
    let current = true;
    db.loadRecordSettings(farmId)
      .then((loaded) => current && setSettings(loaded))
      .catch((error: unknown) => {
        console.error("Error loading farm settings:", error);
        if (current) setSettings(DEFAULT_SETTINGS);
      });
    return () => {
      current = false;
    };
  }, [farmId]);
  return settings;
}

export const cycleDisplayName = (cycle: CropCycle) =>
  cycle.cycle_name || (cycle.name ? `${cycle.name} Cycle` : "");

/**
 * One dialog for every record type with a form; a type without one renders nothing. Opened by
 * its trigger or, when `open` is given, by the caller. What was typed survives closing.
 */
export function CropRecordDialog({
  cycle,
  recordType,
  trigger,
  open: openProp,
  onOpenChange,
  onSaved,
}: {
  cycle: CropCycle;
  recordType: string;
  trigger?: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  /** Heard once the record is stored, so the screen shows it at once. */
  onSaved?: (record: CropRecord) => void;
}) {
  const form = recordTypeForm(recordType);
  const settings = useRecordSettings();
  const [ownOpen, setOwnOpen] = useState(false);
  const open = openProp ?? ownOpen;
  const setOpen = onOpenChange ?? setOwnOpen;
  const [recordDate, setRecordDate] = useState(() => todayLocal());
  const [values, setValues] = useState<RecordValues>(emptyRecordValues);
  const [notes, setNotes] = useState("");
  const [saving, setSaving] = useState(false);
  const drawsStock = STOCK_DRAWING_TYPES.includes(recordType);
  const [items, setItems] = useState<UsageItem[]>([]);
  const [entries, setEntries] = useState<UsageEntry[]>([]);

  // Read on each opening, so the quantities offered are the store's current ones.
  useEffect(() => {
    if (!open || !drawsStock || !cycle.farm_id) return;
    let current = true;
    db.getInventoryByFarm(cycle.farm_id)
      .then((rows) => {
        if (current) setItems(rows.filter(isOfferedForUsage));
      })
      .catch((error: unknown) => console.error("Error loading inventory items:", error));
    return () => {
      current = false;
    };
  }, [open, drawsStock, cycle.farm_id]);

  if (!form) return null;
  const Icon = form.icon;
  const system = systemOf(settings.measurement_unit);
  const name = cycleDisplayName(cycle);
  const planted = parseCalendarDate(cycle.planting_date);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!recordDate) {
      toast.error("Record date is required");
      return;
    }
    for (const { item, quantityUsed } of entries) {
      const quantity = numberOr0(quantityUsed);
      if (quantity <= 0) {
        toast.error(`Please enter a valid quantity for ${item.product_name}`);
        return;
      }
      if (quantity > item.quantity) {
        toast.error(
          `Not enough ${item.product_name} in stock. Available: ${formatQuantity(item.quantity, item.unit)}`,
        );
        return;
      }
    }
    setSaving(true);
    try {
      const stored = await db.createCropRecord(
        cycle,
        form.type,
        recordDate,
        recordData(values),
        notes.trim() || null,
        entries.length > 0
          ? entries.map((entry) => ({
              itemId: entry.item.id,
              quantityUsed: numberOr0(entry.quantityUsed),
              notes: entry.notes,
            }))
          : undefined,
      );
      toast.success("Record saved successfully!", {
        description: `${form.title} has been recorded for ${name || "crop cycle"}.`,
      });
      setRecordDate(todayLocal());
      setValues(emptyRecordValues());
      setNotes("");
      setEntries([]);
      setOpen(false);
      onSaved?.(stored);
    } catch (error) {
      console.error("Error saving record:", error);
      toast.error("Failed to save record", { description: failureText(error) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && setOpen(next)}>
      {trigger && <DialogTrigger asChild>{trigger}</DialogTrigger>}
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-2xl">
        <form onSubmit={submit} className="grid gap-4">
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <Icon aria-hidden="true" className="size-5" />
              {form.title}
            </DialogTitle>
            <DialogDescription>
              {form.description} for {name || "crop cycle"}
            </DialogDescription>
          </DialogHeader>
          <div className="flex flex-wrap items-center gap-x-4 gap-y-1 rounded-md border bg-muted/40 p-3 text-sm">
            <span className="font-medium">{name || "Crop Cycle"}</span>
            <Badge variant="outline">{cycle.status}</Badge>
            <span className="text-muted-foreground">
              Planted: {planted ? formatDisplayDate(planted) : "Not set"}
            </span>
          </div>
          <FormField label="Record Date *">
            <Input
              type="date"
              value={recordDate ?? ""}
              onChange={(event) => setRecordDate(event.target.value)}
              disabled={saving}
            />
          </FormField>
          <div className="grid gap-4 sm:grid-cols-2">
            {form.fields.map((field) => (
              <RecordInput
                key={field.key}
                field={field}
                label={fieldLabel(field, system, settings.currency)}
                options={fieldOptions(field, system)}
                step={fieldStep(field, system)}
                value={values.values[field.key]}
                disabled={saving}
                onChange={(text) => setValues((current) => enterValue(current, field, text))}
              />
            ))}
          </div>
          {drawsStock && (
            <InventoryUsage
              items={items}
              entries={entries}
              onChange={setEntries}
              disabled={saving}
            />
          )}
          <FormField label="Additional Notes">
            <Textarea
              rows={3}
              placeholder="Add any additional observations or notes..."
              value={notes}
              disabled={saving}
              onChange={(event) => setNotes(event.target.value)}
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
                  <Loader2 aria-hidden="true" className="animate-spin" />
                  Saving...
                </>
              ) : (
                <>
                  <Icon aria-hidden="true" />
                  Save Record
                </>
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

function RecordInput({
  field,
  label,
  options,
  step,
  value,
  disabled,
  onChange,
}: {
  field: RecordField;
  label: string;
  options: string[];
  step: number | undefined;
  value: string | number | undefined;
  disabled: boolean;
  onChange: (text: string) => void;
}) {
  // Number inputs keep their own text so "1." or "-" can be typed on the way to a number.
  const [text, setText] = useState(value === undefined ? "" : String(value));
  useEffect(() => {
    if (value === undefined) setText("");
  }, [value]);

  if (field.input === "select") {
    return (
      <FormField label={label}>
        {(control) => (
          <Select
            value={value === undefined ? "" : String(value)}
            onValueChange={onChange}
            disabled={disabled}
          >
            <SelectTrigger {...control}>
              <SelectValue placeholder={`Select ${label.toLowerCase()}`} />
            </SelectTrigger>
            <SelectContent>
              {options.map((option) => (
                <SelectItem key={option} value={option}>
                  {optionLabel(option)}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        )}
      </FormField>
    );
  }
  return (
    <FormField label={label}>
      <Input
        type={field.input === "number" ? "number" : "text"}
        placeholder={label}
        min={field.input === "number" ? field.min : undefined}
        max={field.input === "number" ? field.max : undefined}
        step={field.input === "number" ? (step ?? 1) : undefined}
        value={field.input === "number" ? text : value === undefined ? "" : String(value)}
        disabled={disabled}
        onChange={(event) => {
          setText(event.target.value);
          const typed = event.target.value === "" ? Number.NaN : Number(event.target.value);
          event.target.setCustomValidity(fieldProblem(field, typed) ?? "");
          onChange(event.target.value);
        }}
      />
    </FormField>
  );
}
