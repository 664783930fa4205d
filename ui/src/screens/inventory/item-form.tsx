// The fields the add and edit dialogs share, with the form's values kept as typed text.
import type { ReactNode } from "react";
import { todayLocal } from "@/lib/dates";
import { currencyCode, formatCurrency, formatQuantity } from "@/lib/format";
import { DatePicker } from "@/shell/components/date-picker";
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
import {
  CATEGORIES,
  PACKAGING_TYPES,
  PRODUCT_TYPES,
  QUALITY_GRADES,
  unitLabel,
  type Option,
} from "./inventory-options";
import { readNumber } from "./stock-rules";

export interface ItemFormValues {
  productName: string;
  productType: string;
  category: string;
  location: string;
  quantity: string;
  unit: string;
  unitCost: string;
  minStockLevel: string;
  maxStockLevel: string;
  reorderPoint: string;
  reorderQuantity: string;
  autoReorder: boolean;
  qualityGrade: string;
  packagingType: string;
  batchLotNumber: string;
  supplier: string;
  purchaseDate: string;
  expiryDate: string;
  notes: string;
}

export function emptyItemForm(unit: string): ItemFormValues {
  return {
    productName: "",
    productType: "raw_material",
    category: "",
    location: "",
    quantity: "",
    unit,
    unitCost: "",
    minStockLevel: "",
    maxStockLevel: "",
    reorderPoint: "",
    reorderQuantity: "",
    autoReorder: false,
    qualityGrade: "standard",
    packagingType: "bulk",
    batchLotNumber: "",
    supplier: "",
    purchaseDate: todayLocal(),
    expiryDate: "",
    notes: "",
  };
}

export type ItemFormErrors = Partial<Record<"productName" | "quantity", string>>;
export type SetField = <K extends keyof ItemFormValues>(field: K, value: ItemFormValues[K]) => void;

export function SelectField({
  label,
  value,
  options,
  onChange,
  placeholder,
  disabled,
}: {
  label: ReactNode;
  value: string;
  options: Option[];
  onChange: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
}) {
  return (
    <FormField label={label}>
      {(control) => (
        <Select value={value} onValueChange={onChange} disabled={disabled}>
          <SelectTrigger {...control}>
            <SelectValue placeholder={placeholder} />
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
}

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <fieldset className="grid gap-4">
      <legend className="mb-3 text-sm font-semibold">{title}</legend>
      {children}
    </fieldset>
  );
}

const Required = ({ children }: { children: string }) => (
  <>
    {children} <span className="text-red-500">*</span>
  </>
);

interface SectionProps {
  values: ItemFormValues;
  set: SetField;
  disabled: boolean;
}

export function BasicInformation({
  values,
  set,
  disabled,
  errors,
}: SectionProps & { errors: ItemFormErrors }) {
  return (
    <Section title="Basic Information">
      <div className="grid gap-4 sm:grid-cols-2">
        <FormField label={<Required>Product Name</Required>} error={errors.productName}>
          <Input
            value={values.productName}
            placeholder="e.g., Tomato Seeds, Organic Fertilizer"
            disabled={disabled}
            onChange={(event) => set("productName", event.target.value)}
          />
        </FormField>
        <SelectField
          label={<Required>Product Type</Required>}
          value={values.productType}
          options={PRODUCT_TYPES}
          disabled={disabled}
          onChange={(value) => set("productType", value)}
        />
        <SelectField
          label="Category"
          value={values.category}
          options={CATEGORIES}
          placeholder="Select a category"
          disabled={disabled}
          onChange={(value) => set("category", value)}
        />
        <FormField label="Location">
          <Input
            value={values.location}
            placeholder="e.g., Storage Room A, Warehouse"
            disabled={disabled}
            onChange={(event) => set("location", event.target.value)}
          />
        </FormField>
      </div>
    </Section>
  );
}

export function NumberInput({
  value,
  onChange,
  step,
  min,
  max,
  placeholder,
  disabled,
  ...control
}: {
  value: string;
  onChange: (value: string) => void;
  step: string;
  min?: string;
  max?: string;
  placeholder?: string;
  disabled?: boolean;
  id?: string;
  "aria-invalid"?: boolean;
  "aria-describedby"?: string;
}) {
  return (
    <Input
      type="number"
      inputMode="decimal"
      value={value}
      step={step}
      min={min}
      max={max}
      placeholder={placeholder}
      disabled={disabled}
      onChange={(event) => onChange(event.target.value)}
      {...control}
    />
  );
}

/** A number field with the unit select (or the unit as text) beside it. */
function WithUnit({ children, unit }: { children: ReactNode; unit: ReactNode }) {
  return (
    <div className="flex gap-2">
      <div className="min-w-0 flex-1">{children}</div>
      <div className="w-28 shrink-0">{unit}</div>
    </div>
  );
}

function UnitText({ unit }: { unit: string }) {
  return (
    <span className="flex h-9 items-center rounded-md border border-input bg-muted/40 px-3 text-sm text-muted-foreground">
      {unitLabel(unit)}
    </span>
  );
}

export function QuantityAndPricing({
  values,
  set,
  disabled,
  errors,
  units,
  currency,
}: SectionProps & { errors: ItemFormErrors; units: string[]; currency: string }) {
  const unitOptions = (units.includes(values.unit) ? units : [values.unit, ...units]).map(
    (unit) => ({ value: unit, label: unitLabel(unit) }),
  );
  const quantity = readNumber(values.quantity) ?? 0;
  const cost = readNumber(values.unitCost) ?? 0;
  return (
    <Section title="Quantity & Pricing">
      <div className="grid gap-4 sm:grid-cols-2">
        <FormField label={<Required>Quantity</Required>} error={errors.quantity}>
          {(control) => (
            <WithUnit
              unit={
                <Select
                  value={values.unit}
                  onValueChange={(value) => set("unit", value)}
                  disabled={disabled}
                >
                  <SelectTrigger aria-label="Unit">
                    <SelectValue />
                  </SelectTrigger>
                  <SelectContent>
                    {unitOptions.map((option) => (
                      <SelectItem key={option.value} value={option.value}>
                        {option.label}
                      </SelectItem>
                    ))}
                  </SelectContent>
                </Select>
              }
            >
              <NumberInput
                {...control}
                value={values.quantity}
                step="0.1"
                min="0"
                placeholder="0.0"
                disabled={disabled}
                onChange={(value) => set("quantity", value)}
              />
            </WithUnit>
          )}
        </FormField>
        <FormField label={`Unit Cost (${currencyCode(currency)})`}>
          <NumberInput
            value={values.unitCost}
            step="0.01"
            placeholder="0.00"
            disabled={disabled}
            onChange={(value) => set("unitCost", value)}
          />
        </FormField>
        <FormField label="Minimum Stock Level">
          <NumberInput
            value={values.minStockLevel}
            step="0.1"
            disabled={disabled}
            onChange={(value) => set("minStockLevel", value)}
          />
        </FormField>
        <FormField label="Maximum Stock Level">
          <NumberInput
            value={values.maxStockLevel}
            step="0.1"
            disabled={disabled}
            onChange={(value) => set("maxStockLevel", value)}
          />
        </FormField>
      </div>
      {quantity !== 0 && cost !== 0 && (
        <div className="rounded-md border bg-muted/40 p-3 text-sm" aria-live="polite">
          <div className="flex items-center justify-between gap-2">
            <span className="font-medium">Total Value:</span>
            <span className="font-semibold">{formatCurrency(quantity * cost, currency)}</span>
          </div>
          <p className="text-xs text-muted-foreground">
            {formatQuantity(quantity, values.unit)} × {formatCurrency(cost, currency)}
          </p>
        </div>
      )}
    </Section>
  );
}

export function ReorderSettings({ values, set, disabled }: SectionProps) {
  return (
    <Section title="Reorder Settings">
      <div className="grid gap-4 sm:grid-cols-2">
        <FormField
          label="Reorder Point"
          description="Trigger reorder when stock reaches this level"
        >
          {(control) => (
            <WithUnit unit={<UnitText unit={values.unit} />}>
              <NumberInput
                {...control}
                value={values.reorderPoint}
                step="0.1"
                disabled={disabled}
                onChange={(value) => set("reorderPoint", value)}
              />
            </WithUnit>
          )}
        </FormField>
        <FormField label="Reorder Quantity" description="Suggested quantity to reorder">
          {(control) => (
            <WithUnit unit={<UnitText unit={values.unit} />}>
              <NumberInput
                {...control}
                value={values.reorderQuantity}
                step="0.1"
                disabled={disabled}
                onChange={(value) => set("reorderQuantity", value)}
              />
            </WithUnit>
          )}
        </FormField>
      </div>
      <label className="flex items-center gap-2 text-sm">
        <input
          type="checkbox"
          className="size-4 accent-primary"
          checked={values.autoReorder}
          disabled={disabled}
          onChange={(event) => set("autoReorder", event.target.checked)}
        />
        Enable automatic reorder notifications
      </label>
    </Section>
  );
}

export function QualityAndPackaging({ values, set, disabled }: SectionProps) {
  return (
    <Section title="Quality & Packaging">
      <div className="grid gap-4 sm:grid-cols-2">
        <SelectField
          label="Quality Grade"
          value={values.qualityGrade}
          options={QUALITY_GRADES}
          disabled={disabled}
          onChange={(value) => set("qualityGrade", value)}
        />
        <SelectField
          label="Packaging Type"
          value={values.packagingType}
          options={PACKAGING_TYPES}
          disabled={disabled}
          onChange={(value) => set("packagingType", value)}
        />
        <FormField label="Batch/Lot Number">
          <Input
            value={values.batchLotNumber}
            placeholder="e.g., LOT-2025-001"
            disabled={disabled}
            onChange={(event) => set("batchLotNumber", event.target.value)}
          />
        </FormField>
        <FormField label="Supplier">
          <Input
            value={values.supplier}
            placeholder="e.g., Green Thumb Seeds Co."
            disabled={disabled}
            onChange={(event) => set("supplier", event.target.value)}
          />
        </FormField>
      </div>
    </Section>
  );
}

/** Date pickers in the add dialog, plain date fields in the edit dialog. */
export function ImportantDates({
  values,
  set,
  disabled,
  plain,
}: SectionProps & { plain?: boolean }) {
  const field = (key: "purchaseDate" | "expiryDate", label: string, placeholder: string) => (
    <FormField label={label}>
      {plain ? (
        <Input
          type="date"
          value={values[key]}
          disabled={disabled}
          onChange={(event) => set(key, event.target.value)}
        />
      ) : (
        <DatePicker
          value={values[key]}
          placeholder={placeholder}
          disabled={disabled}
          onChange={(value) => set(key, value)}
        />
      )}
    </FormField>
  );
  return (
    <Section title="Important Dates">
      <div className="grid gap-4 sm:grid-cols-2">
        {field("purchaseDate", "Purchase Date", "Select purchase date")}
        {field("expiryDate", "Expiry Date", "Select expiry date")}
      </div>
    </Section>
  );
}

export function NotesField({ values, set, disabled }: SectionProps) {
  return (
    <FormField label="Notes">
      <Textarea
        rows={3}
        value={values.notes}
        placeholder="Additional notes about this inventory item..."
        disabled={disabled}
        onChange={(event) => set("notes", event.target.value)}
      />
    </FormField>
  );
}
