import { TriangleAlert } from "lucide-react";
import { useState, type FormEvent, type ReactNode } from "react";
import { toast } from "sonner";
import { db, type InventoryRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { failureText } from "@/lib/errors";
import { currencySymbol, formatCurrency, formatQuantity } from "@/lib/format";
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
import { LOSS_TYPES, unitLabel } from "./inventory-options";
import { NumberInput, SelectField } from "./item-form";
import { STATUS_WORDS, readNumber, statusAfterChange } from "./stock-rules";

interface LossForm {
  lossType: string;
  dateOccurred: string;
  quantityLost: string;
  estimatedValue: string;
  location: string;
  reason: string;
  notes: string;
}

const freshForm = (item: InventoryRow): LossForm => ({
  lossType: "damage",
  dateOccurred: todayLocal(),
  quantityLost: "",
  estimatedValue: "",
  location: item.location ?? "",
  reason: "",
  notes: "",
});

export interface RecordLossDialogProps {
  item: InventoryRow;
  /** The farm's currency setting. */
  currency: string;
  trigger?: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  onRecordUpdated?: () => void;
}

export function RecordLossDialog({
  item,
  currency,
  trigger,
  open: controlledOpen,
  onOpenChange,
  onRecordUpdated,
}: RecordLossDialogProps) {
  const [ownOpen, setOwnOpen] = useState(false);
  const open = controlledOpen ?? ownOpen;
  const [form, setForm] = useState<LossForm>(() => freshForm(item));
  const [recording, setRecording] = useState(false);

  const setOpen = (next: boolean) => {
    if (recording) return;
    setOwnOpen(next);
    onOpenChange?.(next);
  };
  const set = (field: keyof LossForm, value: string) =>
    setForm((current) => ({ ...current, [field]: value }));

  const cost = item.unit_cost ?? 0;
  const symbol = currencySymbol(currency);
  const lost = readNumber(form.quantityLost) ?? 0;
  const remaining = item.quantity - lost;
  const lossType = LOSS_TYPES.find((type) => type.value === form.lossType) ?? LOSS_TYPES[0]!;

  const setQuantityLost = (text: string) => {
    const typed = readNumber(text) ?? 0;
    setForm((current) => ({
      ...current,
      quantityLost: text,
      estimatedValue: typed !== 0 ? String(typed * cost) : current.estimatedValue,
    }));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (lost <= 0) {
      toast.error("Please enter a valid quantity lost");
      return;
    }
    if (lost > item.quantity) {
      toast.error(
        `Cannot record loss of ${formatQuantity(lost, item.unit)}. Only ${formatQuantity(item.quantity, item.unit)} available.`,
      );
      return;
    }
    if (!form.reason.trim()) {
      toast.error("Please provide a reason for the loss");
      return;
    }
    setRecording(true);
    try {
      await db.recordInventoryLoss(item.id, lost, lossType.value, form.reason);
      toast.success("Damage/Loss recorded successfully!", {
        description: `${lost} ${item.unit} of ${item.product_name} has been recorded as ${lossType.label.toLowerCase()}`,
      });
      setForm(freshForm(item));
      setRecording(false);
      setOwnOpen(false);
      onOpenChange?.(false);
      onRecordUpdated?.();
    } catch (error) {
      console.error("Error recording damage/loss:", error);
      toast.error("Failed to record damage/loss", { description: failureText(error) });
      setRecording(false);
    }
  };

  const newStatus = statusAfterChange(remaining, item.min_stock_level ?? 0);

  return (
    <Dialog open={open} onOpenChange={setOpen}>
      {trigger !== null && (
        <DialogTrigger asChild>
          {trigger ?? (
            <Button variant="outline" size="sm">
              <TriangleAlert aria-hidden="true" />
              Record Loss
            </Button>
          )}
        </DialogTrigger>
      )}
      <DialogContent className="sm:max-w-xl">
        <form onSubmit={submit} className="grid gap-4" noValidate>
          <DialogHeader>
            <DialogTitle>Record Damage/Loss</DialogTitle>
            <DialogDescription>
              Record damage, loss, expiry, or other inventory adjustments for {item.product_name}
            </DialogDescription>
          </DialogHeader>

          <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 rounded-md border bg-muted/40 p-3 text-sm">
            <dt className="col-span-2 font-semibold break-words">{item.product_name}</dt>
            <dt className="text-muted-foreground">Current Stock:</dt>
            <dd>{formatQuantity(item.quantity, item.unit)}</dd>
            <dt className="text-muted-foreground">Unit Cost:</dt>
            <dd>{formatCurrency(cost, currency)}</dd>
            <dt className="text-muted-foreground">Location:</dt>
            <dd className="break-words">{item.location || "Not specified"}</dd>
            <dt className="text-muted-foreground">Category:</dt>
            <dd className="break-words">{item.category || "Uncategorized"}</dd>
          </dl>

          <div className="grid gap-4 sm:grid-cols-2">
            <SelectField
              label="Loss Type *"
              value={form.lossType}
              options={LOSS_TYPES}
              disabled={recording}
              onChange={(value) => set("lossType", value)}
            />
            <FormField label="Date Occurred *">
              <Input
                type="date"
                value={form.dateOccurred}
                max={todayLocal()}
                disabled={recording}
                onChange={(event) => set("dateOccurred", event.target.value)}
              />
            </FormField>
            <FormField
              label="Quantity Lost *"
              description={`Available: ${formatQuantity(item.quantity, item.unit)}`}
            >
              {(control) => (
                <div className="flex gap-2">
                  <NumberInput
                    {...control}
                    value={form.quantityLost}
                    step="0.1"
                    min="0"
                    max={String(item.quantity)}
                    disabled={recording}
                    onChange={setQuantityLost}
                  />
                  <span className="flex h-9 shrink-0 items-center text-sm text-muted-foreground">
                    {unitLabel(item.unit)}
                  </span>
                </div>
              )}
            </FormField>
            <FormField
              label="Estimated Value Lost"
              description={
                lost !== 0
                  ? `Auto-calculated: ${formatQuantity(lost)} × ${formatCurrency(cost, currency)} = ${formatCurrency(lost * cost, currency)}`
                  : undefined
              }
            >
              {(control) => (
                <div className="flex items-center gap-2">
                  <span className="shrink-0 text-sm text-muted-foreground" aria-hidden="true">
                    {symbol}
                  </span>
                  <NumberInput
                    {...control}
                    value={form.estimatedValue}
                    step="0.01"
                    disabled={recording}
                    onChange={(value) => set("estimatedValue", value)}
                  />
                </div>
              )}
            </FormField>
          </div>
          <FormField label="Location">
            <Input
              value={form.location}
              placeholder="Where did the loss occur?"
              disabled={recording}
              onChange={(event) => set("location", event.target.value)}
            />
          </FormField>
          <FormField label="Reason/Description *">
            <Input
              value={form.reason}
              placeholder="Brief description of what happened..."
              disabled={recording}
              onChange={(event) => set("reason", event.target.value)}
            />
          </FormField>
          <FormField label="Additional Notes">
            <Textarea
              rows={3}
              value={form.notes}
              placeholder="Any additional details, preventive measures, or follow-up actions..."
              disabled={recording}
              onChange={(event) => set("notes", event.target.value)}
            />
          </FormField>

          {lost > 0 && (
            <section
              aria-label="Impact Summary"
              className="rounded-md border border-red-200 bg-red-50 p-3 text-sm dark:border-red-900/60 dark:bg-red-950/30"
            >
              <h4 className="mb-2 font-semibold text-red-800 dark:text-red-300">Impact Summary</h4>
              <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1">
                <dt className="text-muted-foreground">Quantity Lost:</dt>
                <dd>{formatQuantity(lost, item.unit)}</dd>
                <dt className="text-muted-foreground">Remaining Stock:</dt>
                <dd>{formatQuantity(remaining, item.unit)}</dd>
                <dt className="text-muted-foreground">Value Lost:</dt>
                <dd>{formatCurrency(lost * cost, currency)}</dd>
                <dt className="text-muted-foreground">New Status:</dt>
                <dd>{STATUS_WORDS[newStatus]}</dd>
              </dl>
            </section>
          )}

          <DialogFooter>
            <Button variant="outline" onClick={() => setOpen(false)} disabled={recording}>
              Cancel
            </Button>
            <Button type="submit" variant="destructive" disabled={recording}>
              {recording ? (
                <>
                  <Spinner />
                  Recording...
                </>
              ) : (
                "Record Loss"
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
