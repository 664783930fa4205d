import { useRef, useState, type FormEvent, type ReactElement } from "react";
import { cn } from "@/lib/cn";
import { currencyOptions } from "@/lib/currencies";
import { FARM_TYPES } from "@/lib/farm-kinds";
import { timezoneOptionsWith } from "@/lib/timezones";
import { currencyForZone, localTimeZone } from "@/lib/zone-currency";
import { messageOf } from "@/lib/errors";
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
import { FormError, FormField } from "@/shell/components/form-field";
import { fieldClasses, Input } from "@/shell/components/input";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import { Textarea } from "@/shell/components/textarea";
import { useFarmStore } from "@/state/farm-store";

export interface CreateFarmDialogProps {
  /** The element that opens the dialog. */
  children?: ReactElement;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

const FALLBACK_CURRENCY = "GHS";

function emptyForm() {
  const timezone = localTimeZone();
  return {
    name: "",
    location: "",
    description: "",
    farmType: "crop",
    timezone,
    currency: currencyForZone(timezone) ?? FALLBACK_CURRENCY,
  };
}
type CreateFarmForm = ReturnType<typeof emptyForm>;

export function CreateFarmDialog({ children, open, onOpenChange }: CreateFarmDialogProps) {
  const createFarm = useFarmStore((state) => state.createFarm);
  const [ownOpen, setOwnOpen] = useState(false);
  const [form, setForm] = useState(emptyForm);
  // Until the person picks a currency, it follows the time zone.
  const [currencyPicked, setCurrencyPicked] = useState(false);
  const [error, setError] = useState("");
  const [isSubmitting, setIsSubmitting] = useState(false);
  // State updates land after the next render; the ref stops a second submit in the same tick.
  const submitting = useRef(false);

  const isOpen = open ?? ownOpen;

  const setOpen = (next: boolean) => {
    if (!next) {
      setForm(emptyForm());
      setCurrencyPicked(false);
      setError("");
    }
    if (open === undefined) setOwnOpen(next);
    onOpenChange?.(next);
  };

  const update = (field: keyof CreateFarmForm) => (value: string) =>
    setForm((current) => ({ ...current, [field]: value }));
  const changeZone = (timezone: string) =>
    setForm((current) => ({
      ...current,
      timezone,
      currency: currencyPicked ? current.currency : (currencyForZone(timezone) ?? current.currency),
    }));

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    setError("");
    if (useFarmStore.getState().isCreatingFarm || submitting.current) {
      console.log("Farm creation already in progress, ignoring submission");
      return;
    }
    submitting.current = true;
    setIsSubmitting(true);
    try {
      const name = form.name.trim();
      if (!name) {
        setError("Farm name is required");
        return;
      }
      await createFarm(
        name,
        form.location.trim() || undefined,
        form.description.trim() || undefined,
        form.farmType,
        { timezone: form.timezone, currency: form.currency },
      );
      setOpen(false);
    } catch (failure) {
      console.error("Error creating farm:", failure);
      setError(messageOf(failure) || "Failed to create farm");
    } finally {
      submitting.current = false;
      setIsSubmitting(false);
    }
  };

  return (
    <Dialog open={isOpen} onOpenChange={setOpen}>
      {children && <DialogTrigger asChild>{children}</DialogTrigger>}
      <DialogContent className="sm:max-w-[480px]">
        <DialogHeader>
          <DialogTitle>Create New Farm</DialogTitle>
          <DialogDescription>
            Add a new farm to your account. You'll be the owner and can manage all aspects of the
            farm.
          </DialogDescription>
        </DialogHeader>
        <form onSubmit={onSubmit} className="grid gap-4">
          <FormField label="Farm Name *">
            <Input
              required
              placeholder="Enter farm name"
              value={form.name}
              onChange={(event) => update("name")(event.target.value)}
              disabled={isSubmitting}
            />
          </FormField>
          <FormField label="Farm Type *">
            {(control) => (
              <Select
                value={form.farmType}
                onValueChange={update("farmType")}
                disabled={isSubmitting}
              >
                <SelectTrigger {...control}>
                  <SelectValue placeholder="Select farm type" />
                </SelectTrigger>
                <SelectContent>
                  {FARM_TYPES.map((type) => (
                    <SelectItem key={type.value} value={type.value}>
                      {type.label}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            )}
          </FormField>
          <FormField label="Location">
            <Input
              placeholder="Enter farm location (e.g., California, USA)"
              value={form.location}
              onChange={(event) => update("location")(event.target.value)}
              disabled={isSubmitting}
            />
          </FormField>
          {/* Native lists: hundreds of zones and currencies, and a phone's own picker. */}
          <div className="grid gap-4 sm:grid-cols-2">
            <FormField label="Time zone">
              <select
                className={cn(fieldClasses, "h-9 py-1")}
                value={form.timezone}
                onChange={(event) => changeZone(event.target.value)}
                disabled={isSubmitting}
              >
                {timezoneOptionsWith(form.timezone).map((option) => (
                  <option key={option.value} value={option.value}>
                    {option.label}
                  </option>
                ))}
              </select>
            </FormField>
            <FormField label="Currency">
              <select
                className={cn(fieldClasses, "h-9 py-1")}
                value={form.currency}
                onChange={(event) => {
                  setCurrencyPicked(true);
                  update("currency")(event.target.value);
                }}
                disabled={isSubmitting}
              >
                {currencyOptions().map((option) => (
                  <option key={option.value} value={option.value}>
                    {option.label}
                  </option>
                ))}
              </select>
            </FormField>
          </div>
          <FormField label="Description">
            <Textarea
              rows={3}
              placeholder="Enter farm description (optional)"
              value={form.description}
              onChange={(event) => update("description")(event.target.value)}
              disabled={isSubmitting}
            />
          </FormField>
          <FormError>{error}</FormError>
          <DialogFooter>
            <Button variant="outline" onClick={() => setOpen(false)} disabled={isSubmitting}>
              Cancel
            </Button>
            <Button type="submit" disabled={isSubmitting}>
              {isSubmitting ? "Creating..." : "Create Farm"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
