// The farm settings editor's form: option lists, how a stored record fills the form and how the
// form becomes the change record sent to updateFarmSettings.
import { CUSTOM_PREFIX } from "@/lib/format";
import { storedFlags, storedText as text } from "@/lib/stored-values";
import { currencyOptions, isPlatformCurrency } from "@/lib/currencies";
import { TIMEZONE_OPTIONS } from "@/lib/timezones";
import { AREA_UNIT_CHOICES, farmAreaUnit } from "@/lib/units";
import type { Option, SwitchOption } from "@/shell/components/settings-controls";

export const CURRENCY_OPTIONS: Option[] = [
  ...currencyOptions(),
  { value: "custom", label: "Custom Currency" },
];

export const AREA_UNIT_OPTIONS: Option[] = AREA_UNIT_CHOICES.map(({ value, label }) => ({
  value,
  label,
}));

export const MEASUREMENT_OPTIONS: Option[] = [
  { value: "metric", label: "Metric (kg, m, L)" },
  { value: "imperial", label: "Imperial (lb, ft, gal)" },
];

export const LANGUAGE_OPTIONS: Option[] = [
  { value: "en", label: "English" },
  { value: "es", label: "Spanish" },
  { value: "fr", label: "French" },
];

export const FISCAL_YEAR_OPTIONS: Option[] = [
  { value: "january", label: "January" },
  { value: "april", label: "April" },
  { value: "july", label: "July" },
  { value: "october", label: "October" },
];

export const BUDGET_CATEGORY_OPTIONS: Option[] = [
  { value: "default", label: "Default Categories" },
  { value: "detailed", label: "Detailed Categories" },
  { value: "custom", label: "Custom Categories" },
];

export const PLANTING_OPTIONS: Option[] = [
  { value: "spring", label: "Spring Planting" },
  { value: "fall", label: "Fall Planting" },
  { value: "year-round", label: "Year-round" },
];

export const IRRIGATION_OPTIONS: Option[] = [
  { value: "manual", label: "Manual" },
  { value: "automatic", label: "Automatic" },
  { value: "scheduled", label: "Scheduled" },
];

export const FEEDING_OPTIONS: Option[] = [
  { value: "2times", label: "2 times daily" },
  { value: "3times", label: "3 times daily" },
  { value: "4times", label: "4 times daily" },
  { value: "custom", label: "Custom Schedule" },
];

export const BREEDING_OPTIONS: Option[] = [
  { value: "seasonal", label: "Seasonal" },
  { value: "year-round", label: "Year-round" },
  { value: "controlled", label: "Controlled" },
];

export type SwitchKey =
  | "task_reminders"
  | "weather_alerts"
  | "inventory_thresholds"
  | "equipment_maintenance"
  | "financial_alerts"
  | "harvest_reminders";

export const NOTIFICATION_SWITCHES: SwitchOption<SwitchKey>[] = [
  {
    key: "task_reminders",
    label: "Task Reminders",
    explanation: "Get notified about upcoming task deadlines",
  },
  {
    key: "weather_alerts",
    label: "Weather Alerts",
    explanation: "Receive weather-related notifications and warnings",
  },
  {
    key: "inventory_thresholds",
    label: "Inventory Thresholds",
    explanation: "Alerts when inventory levels are running low",
  },
  {
    key: "equipment_maintenance",
    label: "Equipment Maintenance",
    explanation: "Reminders for scheduled equipment maintenance",
  },
  {
    key: "financial_alerts",
    label: "Financial Alerts",
    explanation: "Budget thresholds and expense limit notifications",
  },
  {
    key: "harvest_reminders",
    label: "Harvest Reminders",
    explanation: "Seasonal reminders for harvest timing",
  },
];

export interface FarmSettingsForm {
  currency: string;
  customCurrency: string;
  measurementUnit: string;
  areaUnit: string;
  timezone: string;
  language: string;
  fiscalYearStart: string;
  switches: Record<SwitchKey, boolean>;
  workingHoursStart: string;
  workingHoursEnd: string;
  breakDuration: string;
  overtimeRate: string;
  budgetCategories: string;
  taxRate: string;
  paymentTerms: string;
  plantingSchedule: string;
  irrigationMode: string;
  feedingSchedule: string;
  customFeedingSchedule: string;
  breedingProgram: string;
}

type TextKey = Exclude<keyof FarmSettingsForm, "switches">;

/** A field of a settings tab: a choice from a list (with an optional free-text "custom" entry) or an input. */
export type SettingField =
  | {
      kind: "choice";
      key: TextKey;
      label: string;
      options: Option[];
      custom?: { key: TextKey; label: string; placeholder: string };
      /** Long lists get a search box of this name that narrows the choices. */
      searchable?: string;
    }
  | {
      kind: "input";
      key: TextKey;
      label: string;
      type: "time" | "number";
      step?: string;
      placeholder?: string;
    };

export const GENERAL_FIELDS: SettingField[] = [
  {
    kind: "choice",
    key: "currency",
    label: "Default Currency",
    options: CURRENCY_OPTIONS,
    searchable: "Find a currency",
    custom: {
      key: "customCurrency",
      label: "Custom currency code",
      placeholder: "Enter custom currency code (e.g., NGN)",
    },
  },
  {
    kind: "choice",
    key: "measurementUnit",
    label: "Measurement Units",
    options: MEASUREMENT_OPTIONS,
  },
  { kind: "choice", key: "areaUnit", label: "Area Unit", options: AREA_UNIT_OPTIONS },
  {
    kind: "choice",
    key: "timezone",
    label: "Timezone",
    options: TIMEZONE_OPTIONS,
    searchable: "Find a time zone",
  },
  { kind: "choice", key: "language", label: "Language", options: LANGUAGE_OPTIONS },
  {
    kind: "choice",
    key: "fiscalYearStart",
    label: "Fiscal Year Start",
    options: FISCAL_YEAR_OPTIONS,
  },
];

export const OPERATIONS_FIELDS: SettingField[] = [
  { kind: "input", key: "workingHoursStart", label: "Working Hours Start", type: "time" },
  { kind: "input", key: "workingHoursEnd", label: "Working Hours End", type: "time" },
  {
    kind: "input",
    key: "breakDuration",
    label: "Break Duration (minutes)",
    type: "number",
    placeholder: "60",
  },
  {
    kind: "input",
    key: "overtimeRate",
    label: "Overtime Rate Multiplier",
    type: "number",
    step: "0.1",
    placeholder: "1.5",
  },
];

export const FINANCIAL_FIELDS: SettingField[] = [
  {
    kind: "choice",
    key: "budgetCategories",
    label: "Budget Categories",
    options: BUDGET_CATEGORY_OPTIONS,
  },
  {
    kind: "input",
    key: "taxRate",
    label: "Tax Rate (%)",
    type: "number",
    step: "0.1",
    placeholder: "10",
  },
  {
    kind: "input",
    key: "paymentTerms",
    label: "Default Payment Terms (days)",
    type: "number",
    placeholder: "30",
  },
];

export const CROP_FIELDS: SettingField[] = [
  {
    kind: "choice",
    key: "plantingSchedule",
    label: "Planting Schedule",
    options: PLANTING_OPTIONS,
  },
  { kind: "choice", key: "irrigationMode", label: "Irrigation Mode", options: IRRIGATION_OPTIONS },
];

export const LIVESTOCK_FIELDS: SettingField[] = [
  {
    kind: "choice",
    key: "feedingSchedule",
    label: "Feeding Schedule",
    options: FEEDING_OPTIONS,
    custom: {
      key: "customFeedingSchedule",
      label: "Custom feeding schedule",
      placeholder: "Enter custom feeding schedule (e.g., 5 times daily)",
    },
  },
  { kind: "choice", key: "breedingProgram", label: "Breeding Program", options: BREEDING_OPTIONS },
];

export const INITIAL_FORM: FarmSettingsForm = {
  currency: "GHS",
  customCurrency: "",
  measurementUnit: "metric",
  areaUnit: "hectares",
  timezone: "UTC",
  language: "en",
  fiscalYearStart: "january",
  switches: {
    task_reminders: true,
    weather_alerts: true,
    inventory_thresholds: true,
    equipment_maintenance: true,
    financial_alerts: true,
    harvest_reminders: true,
  },
  workingHoursStart: "08:00",
  workingHoursEnd: "17:00",
  breakDuration: "60",
  overtimeRate: "1.5",
  budgetCategories: "default",
  taxRate: "0",
  paymentTerms: "30",
  plantingSchedule: "spring",
  irrigationMode: "automatic",
  feedingSchedule: "3times",
  customFeedingSchedule: "",
  breedingProgram: "seasonal",
};

type SettingsRecord = Record<string, unknown>;

function splitCustom(stored: string): { choice: string; custom: string } | null {
  return stored.startsWith(CUSTOM_PREFIX)
    ? { choice: "custom", custom: stored.slice(CUSTOM_PREFIX.length) }
    : null;
}

export function formFromSettings(record: SettingsRecord): FarmSettingsForm {
  const currency = text(record.currency, INITIAL_FORM.currency);
  // A custom code that names a real currency is that currency.
  const split = splitCustom(currency);
  const customCurrency = split && isPlatformCurrency(split.custom) ? null : split;
  const feeding = text(record.feeding_schedule, INITIAL_FORM.feedingSchedule);
  const customFeeding = splitCustom(feeding);
  return {
    currency: customCurrency
      ? customCurrency.choice
      : split
        ? split.custom.trim().toUpperCase()
        : currency,
    customCurrency: customCurrency ? customCurrency.custom : "",
    measurementUnit: text(record.measurement_unit, INITIAL_FORM.measurementUnit),
    areaUnit: farmAreaUnit({
      area_unit: typeof record.area_unit === "string" ? record.area_unit : null,
      measurement_unit: text(record.measurement_unit, INITIAL_FORM.measurementUnit),
    }),
    timezone: text(record.timezone, INITIAL_FORM.timezone),
    language: text(record.language, INITIAL_FORM.language),
    fiscalYearStart: text(record.fiscal_year_start, INITIAL_FORM.fiscalYearStart),
    switches: storedFlags(record, INITIAL_FORM.switches),
    workingHoursStart: text(record.working_hours_start, INITIAL_FORM.workingHoursStart),
    workingHoursEnd: text(record.working_hours_end, INITIAL_FORM.workingHoursEnd),
    breakDuration: text(record.break_duration, INITIAL_FORM.breakDuration),
    overtimeRate: text(record.overtime_rate, INITIAL_FORM.overtimeRate),
    budgetCategories: text(record.budget_categories, INITIAL_FORM.budgetCategories),
    taxRate: text(record.tax_rate, INITIAL_FORM.taxRate),
    paymentTerms: text(record.payment_terms, INITIAL_FORM.paymentTerms),
    plantingSchedule: text(record.planting_schedule, INITIAL_FORM.plantingSchedule),
    irrigationMode: text(record.irrigation_mode, INITIAL_FORM.irrigationMode),
    feedingSchedule: customFeeding ? customFeeding.choice : feeding,
    customFeedingSchedule: customFeeding ? customFeeding.custom : "",
    breedingProgram: text(record.breeding_program, INITIAL_FORM.breedingProgram),
  };
}

// Leading digits (and sign) only, the way a lenient number field is read: "45.9" -> 45, "" -> NaN.
const wholeNumber = (value: string): number => Number.parseInt(value, 10);
const decimalNumber = (value: string): number => Number.parseFloat(value);

// A value that reads as nothing (NaN) or as 0 takes the default.
const orDefault = (value: number, fallback: number): number =>
  Number.isNaN(value) || value === 0 ? fallback : value;

export function settingsChanges(form: FarmSettingsForm, farmType: string): SettingsRecord {
  const taxRate = decimalNumber(form.taxRate);
  const changes: SettingsRecord = {
    currency: form.currency === "custom" ? CUSTOM_PREFIX + form.customCurrency : form.currency,
    measurement_unit: form.measurementUnit,
    area_unit: form.areaUnit,
    timezone: form.timezone,
    language: form.language,
    fiscal_year_start: form.fiscalYearStart,
    budget_categories: form.budgetCategories,
    ...form.switches,
    working_hours_start: form.workingHoursStart,
    working_hours_end: form.workingHoursEnd,
    break_duration: orDefault(wholeNumber(form.breakDuration), 60),
    overtime_rate: orDefault(decimalNumber(form.overtimeRate), 1.5),
    tax_rate: Number.isNaN(taxRate) ? 0 : taxRate,
    payment_terms: orDefault(wholeNumber(form.paymentTerms), 30),
  };
  if (farmType === "crop") {
    Object.assign(changes, {
      planting_schedule: form.plantingSchedule,
      irrigation_mode: form.irrigationMode,
      feeding_schedule: "",
      breeding_program: "",
    });
  } else {
    Object.assign(changes, {
      feeding_schedule:
        form.feedingSchedule === "custom"
          ? CUSTOM_PREFIX + form.customFeedingSchedule
          : form.feedingSchedule,
      breeding_program: form.breedingProgram,
      planting_schedule: "",
      irrigation_mode: "",
    });
  }
  return changes;
}
