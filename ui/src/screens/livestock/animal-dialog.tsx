import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { DialogForm, FormSection, type SaveResult } from "@/shell/components/dialog-form";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import type { AnimalForm } from "./livestock-logic";
import {
  ACQUISITION_TYPES,
  ANIMAL_TYPES,
  BREEDING_STATUSES,
  GENDERS,
  HEALTH_STATUSES,
  NO_PRODUCTION,
  PREGNANT,
  PRODUCTION_TYPES,
  VACCINATION_STATUSES,
  WEIGHT_UNITS,
  type Option,
} from "./livestock-options";

type Key = keyof AnimalForm;

const TEXTS = {
  add: {
    title: "Add Animal",
    description: "Add a new animal record to the farm.",
    submit: "Add Animal",
  },
  edit: {
    title: "Edit Animal",
    description: "Modify animal record details.",
    submit: "Save Changes",
  },
} as const;

export function AnimalDialog({
  mode,
  open,
  onOpenChange,
  form,
  onChange,
  onSave,
  saving,
}: {
  mode: "add" | "edit";
  open: boolean;
  onOpenChange: (open: boolean) => void;
  form: AnimalForm;
  onChange: (changes: Partial<AnimalForm>) => void;
  /** `again`: "Save and add another"; resolves true when the animal was stored. */
  onSave: (again: boolean) => Promise<SaveResult>;
  saving: boolean;
}) {
  const texts = TEXTS[mode];
  const set = (key: Key) => (value: string) => onChange({ [key]: value });
  const text = (
    key: Key,
    label: string,
    props: { required?: boolean; placeholder?: string } = {},
  ) => (
    <FormField label={label}>
      <Input
        value={form[key]}
        onChange={(event) => set(key)(event.target.value)}
        autoComplete="off"
        {...props}
      />
    </FormField>
  );
  const date = (key: Key, label: string, required = false) => (
    <FormField label={label}>
      <Input
        type="date"
        value={form[key]}
        onChange={(event) => set(key)(event.target.value)}
        required={required}
      />
    </FormField>
  );
  const number = (key: Key, label: string) => (
    <FormField label={label}>
      <Input
        type="number"
        min={0}
        step={0.1}
        inputMode="decimal"
        value={form[key]}
        onChange={(event) => set(key)(event.target.value)}
      />
    </FormField>
  );
  const choice = (key: Key, label: string, options: Option[]) => (
    <FormField label={label}>
      {(control) => (
        <Select value={form[key]} onValueChange={set(key)}>
          <SelectTrigger {...control}>
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {options.map((option) => (
              <SelectItem key={option.value} value={option.value}>
                {option.label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      )}
    </FormField>
  );

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && onOpenChange(next)}>
      <DialogContent className="sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>{texts.title}</DialogTitle>
          <DialogDescription>{texts.description}</DialogDescription>
        </DialogHeader>
        <DialogForm
          onSave={onSave}
          onCancel={() => onOpenChange(false)}
          saving={saving}
          submitLabel={texts.submit}
          addAnother={mode === "add"}
        >
          <FormSection title="Identity">
            {text("tag_number", "Tag Number *", { required: true })}
            {text("name", "Animal Name")}
            {choice("type", "Type *", ANIMAL_TYPES)}
            {text("breed", "Breed")}
            {choice("gender", "Gender *", GENDERS)}
            {date("birth_date", "Birth Date")}
          </FormSection>
          <FormSection title="Acquisition and weight">
            {date("acquisition_date", "Acquisition Date *", true)}
            {choice("acquisition_type", "Acquisition Type", ACQUISITION_TYPES)}
            {number("weight", "Weight")}
            {choice("weight_unit", "Weight Unit", WEIGHT_UNITS)}
          </FormSection>
          <FormSection title="Health">
            {choice("health_status", "Health Status *", HEALTH_STATUSES)}
            {choice("vaccination_status", "Vaccination Status *", VACCINATION_STATUSES)}
            {date("last_checkup_date", "Last Checkup Date")}
            {date("next_checkup_date", "Next Checkup Date")}
            {text("vaccinations", "Vaccinations Administered (comma-separated)", {
              placeholder: "e.g. Rabies, Brucellosis",
            })}
          </FormSection>
          <FormSection title="Breeding and production">
            {choice("breeding_status", "Breeding Status *", BREEDING_STATUSES)}
            {form.breeding_status === PREGNANT && (
              <>
                {date("breeding_due_date", "Breeding Due Date")}
                {text("breeding_sire", "Sire")}
              </>
            )}
            {choice("production_type", "Production Type", PRODUCTION_TYPES)}
            {form.production_type !== NO_PRODUCTION && (
              <>
                {number("production_daily_average", "Daily Production Average")}
                {number("production_weekly_total", "Weekly Production Total")}
              </>
            )}
          </FormSection>
          <FormSection title="Location and notes">
            {text("current_location", "Location", { placeholder: "e.g. Pen 3, Pasture A" })}
            {text("notes", "Notes")}
          </FormSection>
        </DialogForm>
      </DialogContent>
    </Dialog>
  );
}
