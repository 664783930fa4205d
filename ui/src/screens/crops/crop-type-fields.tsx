import type { CropTypeForm } from "@/lib/db";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { Textarea } from "@/shell/components/textarea";
import { AREA_UNITS, CATEGORIES, YIELD_UNITS } from "./crop-options";
import { OptionSelect } from "./option-select";

/** The crop type dialogs' values as typed; numbers stay text until the host reads them. */
export interface CropTypeValues {
  name: string;
  variety: string;
  category: string;
  typical_growing_days: string;
  typical_yield_per_unit: string;
  yield_unit: string;
  area_unit: string;
  notes: string;
  /** "1" for a crop picked again and again, "0" otherwise. */
  harvested_several_times: string;
}

export const NEW_CROP_TYPE: CropTypeValues = {
  name: "",
  variety: "",
  category: "vegetable",
  typical_growing_days: "",
  typical_yield_per_unit: "",
  yield_unit: "kg",
  area_unit: "acres",
  notes: "",
  harvested_several_times: "0",
};

export const formOf = (values: CropTypeValues): CropTypeForm => ({
  ...values,
  harvested_several_times: values.harvested_several_times === "1",
});

export interface CropTypeTexts {
  nameLabel: string;
  namePlaceholder: string;
  varietyPlaceholder: string;
  categoryPlaceholder?: string;
  yieldLabel: string;
  notesRows: number;
  notesPlaceholder: string;
}

export function CropTypeFields({
  values,
  onChange,
  texts,
  disabled,
}: {
  values: CropTypeValues;
  onChange: (field: keyof CropTypeValues, value: string) => void;
  texts: CropTypeTexts;
  disabled: boolean;
}) {
  const text = (field: keyof CropTypeValues) => ({
    value: values[field],
    disabled,
    onChange: (event: { target: { value: string } }) => onChange(field, event.target.value),
  });
  return (
    <div className="grid items-start gap-4 sm:grid-cols-2">
      <FormField label={texts.nameLabel}>
        <Input required placeholder={texts.namePlaceholder} {...text("name")} />
      </FormField>
      <FormField label="Variety">
        <Input placeholder={texts.varietyPlaceholder} {...text("variety")} />
      </FormField>
      <FormField label="Category">
        {(control) => (
          <OptionSelect
            control={control}
            value={values.category}
            onChange={(value) => onChange("category", value)}
            options={CATEGORIES}
            placeholder={texts.categoryPlaceholder}
            disabled={disabled}
          />
        )}
      </FormField>
      <FormField label="Typical Growing Days">
        <Input type="number" min={1} placeholder="e.g., 90" {...text("typical_growing_days")} />
      </FormField>
      <FormField label={texts.yieldLabel}>
        {(control) => (
          <div className="flex gap-2">
            <Input
              {...control}
              type="number"
              step={0.1}
              min={0}
              placeholder="0.0"
              className="min-w-0 flex-1"
              {...text("typical_yield_per_unit")}
            />
            <OptionSelect
              label="Yield unit"
              className="w-28"
              value={values.yield_unit}
              onChange={(value) => onChange("yield_unit", value)}
              options={YIELD_UNITS}
              disabled={disabled}
            />
          </div>
        )}
      </FormField>
      <FormField label="Area Unit">
        {(control) => (
          <OptionSelect
            control={control}
            value={values.area_unit}
            onChange={(value) => onChange("area_unit", value)}
            options={AREA_UNITS}
            disabled={disabled}
          />
        )}
      </FormField>
      <label className="flex items-start gap-2 text-sm sm:col-span-2">
        <input
          type="checkbox"
          className="mt-0.5 size-4 accent-primary"
          checked={values.harvested_several_times === "1"}
          disabled={disabled}
          onChange={(event) =>
            onChange("harvested_several_times", event.target.checked ? "1" : "0")
          }
        />
        <span className="grid gap-0.5">
          <span className="font-medium">Harvested several times</span>
          <span className="text-muted-foreground">
            Picked again and again, like tomatoes or peppers: a harvest leaves the cycle open unless
            it is marked as the last.
          </span>
        </span>
      </label>
      <FormField label="Notes" className="sm:col-span-2">
        <Textarea rows={texts.notesRows} placeholder={texts.notesPlaceholder} {...text("notes")} />
      </FormField>
    </div>
  );
}
