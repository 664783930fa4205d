// Crop record arithmetic without React: labels, form values in first-entry order, the Key Data
// summary, and the harvest and repackaging figures the dialogs preview.
import type { CropRecord, RecordData } from "@/lib/db";
import {
  recordTypeForm,
  OTHER_TONE,
  type MeasurementSystem,
  type RecordField,
} from "./record-types";
import { formatCurrency } from "@/lib/format";
import { settle, unitFactor, wholeCount } from "@/lib/units";

const DAY_MS = 86_400_000;

/** "hand_water" -> "Hand Water", "grade_a" -> "Grade A". */
export function optionLabel(value: string): string {
  return value
    .split("_")
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(" ");
}

const RECORD_CURRENCY_SYMBOLS: Record<string, string> = {
  USD: "$",
  EUR: "€",
  GBP: "£",
  JPY: "¥",
  CAD: "C$",
  AUD: "A$",
  CHF: "CHF",
  CNY: "¥",
  INR: "₹",
  KRW: "₩",
  BRL: "R$",
  MXN: "$",
  ZAR: "R",
  NGN: "₦",
  GHS: "₵",
  KES: "KSh",
  UGX: "USh",
  TZS: "TSh",
  RWF: "RF",
  ETB: "Br",
  XOF: "CFA",
  XAF: "FCFA",
  MAD: "DH",
  EGP: "E£",
  TND: "DT",
  DZD: "DA",
};

/** The symbol record forms and the records table show; any other code (a custom one) as is. */
export function recordCurrencySymbol(code: string): string {
  const plain = code.startsWith("CUSTOM:") ? code.slice("CUSTOM:".length) : code;
  return RECORD_CURRENCY_SYMBOLS[plain] ?? plain;
}

export function systemOf(value: string | null | undefined): MeasurementSystem {
  return value === "imperial" ? "imperial" : "metric";
}

/** The label with its unit for the system (or currency symbol) in parentheses. */
export function fieldLabel(
  field: RecordField,
  system: MeasurementSystem,
  currency: string,
): string {
  if (!field.unit) return field.label;
  const unit = field.unit === "currency" ? recordCurrencySymbol(currency) : field.unit[system];
  return `${field.label} (${unit})`;
}

export function fieldOptions(field: RecordField, system: MeasurementSystem): string[] {
  if (field.input !== "select") return [];
  return Array.isArray(field.options) ? field.options : field.options[system];
}

export function fieldStep(field: RecordField, system: MeasurementSystem): number | undefined {
  if (field.input !== "number" || field.step === undefined) return undefined;
  return typeof field.step === "number" ? field.step : field.step[system];
}

/**
 * What is wrong with a typed number for its field, in the words the host uses for the same
 * check; null when it fits. Bounded fields keep their range; a field without a step takes whole
 * numbers only.
 */
export function fieldProblem(field: RecordField, value: number): string | null {
  if (field.input !== "number" || !Number.isFinite(value)) return null;
  const { min, max } = field;
  if (min !== undefined && max !== undefined && (value < min || value > max)) {
    return `${field.label} must be between ${min} and ${max}`;
  }
  if (field.step === undefined && !Number.isInteger(value)) {
    return `${field.label} must be a whole number`;
  }
  return null;
}

/** The form's values plus the order in which each key was first given a value since reset. */
export interface RecordValues {
  values: Record<string, string | number>;
  order: string[];
}

export const emptyRecordValues = (): RecordValues => ({ values: {}, order: [] });

/**
 * A typed input: a number field holds the number read from the text (0 when unreadable), a
 * text or select field the text; emptying a field removes its key.
 */
export function enterValue(state: RecordValues, field: RecordField, text: string): RecordValues {
  const values = { ...state.values };
  if (text === "") {
    delete values[field.key];
  } else if (field.input === "number") {
    const number = Number(text);
    values[field.key] = Number.isFinite(number) ? number : 0;
  } else {
    values[field.key] = text;
  }
  const order = state.order.includes(field.key) ? state.order : [...state.order, field.key];
  return { values, order };
}

/** The stored form object: present keys in first-entry order. */
export function recordData(state: RecordValues): RecordData {
  const data: RecordData = {};
  for (const key of state.order) {
    if (key in state.values) data[key] = state.values[key];
  }
  return data;
}

const META_KEYS = new Set(["measurement_unit_system", "currency"]);

const present = (value: unknown) =>
  value !== undefined && value !== null && value !== "" && value !== 0;

type Line = [label: string, key: string, suffix?: string];

const SUMMARY_LINES: Record<string, Line[]> = {
  weather: [
    ["High: ", "temperature_high", "°"],
    ["Low: ", "temperature_low", "°"],
    ["Rain: ", "rainfall"],
    ["", "conditions"],
  ],
  growth: [
    ["Height: ", "plant_height"],
    ["Stage: ", "growth_stage"],
    ["Health: ", "health_rating"],
  ],
  pest_scout: [
    ["Pest: ", "pest_type"],
    ["Severity: ", "severity"],
  ],
  treatments: [
    ["Type: ", "treatment_type"],
    ["Product: ", "product_name"],
  ],
  irrigation: [
    ["Method: ", "irrigation_method"],
    ["Amount: ", "water_amount"],
    ["Duration: ", "duration_minutes", "min"],
  ],
  fertilize: [
    ["Type: ", "fertilizer_type"],
    ["Rate: ", "application_rate"],
  ],
  germination: [
    ["Emergence: ", "emergence_percentage", "%"],
    ["Days: ", "days_to_emergence"],
  ],
  quality: [
    ["Grade: ", "quality_grade"],
    ["Size: ", "size_category"],
  ],
};

/**
 * At most three "Key Data" lines, values shown raw (money through the money formatter); empty
 * and zero values are left out.
 */
export function keyDataLines(record: Pick<CropRecord, "record_type" | "data">): string[] {
  const data = record.data ?? {};
  const lines: string[] = [];
  if (record.record_type === "costs") {
    if (present(data.cost_type)) lines.push(`Type: ${data.cost_type}`);
    if (present(data.amount)) {
      lines.push(formatCurrency(Number(data.amount), String(data.currency ?? "GHS")));
    }
  } else if (SUMMARY_LINES[record.record_type]) {
    for (const [label, key, suffix = ""] of SUMMARY_LINES[record.record_type]) {
      if (present(data[key])) lines.push(`${label}${data[key]}${suffix}`);
    }
  } else {
    for (const [key, value] of Object.entries(data).slice(0, 2)) {
      if (!META_KEYS.has(key) && present(value)) lines.push(`${key}: ${value}`);
    }
  }
  return lines.slice(0, 3);
}

/** The records table's label and badge for a type, known or not. */
export function recordTypeLabel(type: string): { label: string; tone: string } {
  const form = recordTypeForm(type);
  if (form) return { label: form.tableLabel, tone: form.tone };
  return { label: type.charAt(0).toUpperCase() + type.slice(1), tone: OTHER_TONE };
}

// Quantities show at most three decimals, as everywhere.
const thousands = new Intl.NumberFormat("en-US", { maximumFractionDigits: 3 });

export interface YieldComparison {
  above: boolean;
  /** "+10 kg" or "-10 kg". */
  difference: string;
  /** "10.0" or "-10.0". */
  percentage: string;
}

/** Both figures in the cycle's unit (`unit`); convert the harvest with `convertUnit` first. */
export function compareYield(expected: number, actual: number, unit: string): YieldComparison {
  const difference = settle(actual - expected);
  const above = difference >= 0;
  return {
    above,
    difference: `${above ? "+" : ""}${thousands.format(difference)} ${unit}`,
    percentage: ((difference / expected) * 100).toFixed(1),
  };
}

/**
 * Whole packages of the package size in the harvest, after conversion through the unit
 * catalogue, counted as the host counts them; null when the units cannot be converted.
 */
export function packageCount(
  quantity: number,
  unit: string,
  packageSize: number,
  packageUnit: string,
): number | null {
  const factor = unitFactor(unit, packageUnit);
  if (factor === null) return null;
  if (!(packageSize > 0)) return 0;
  return wholeCount(quantity * factor, packageSize);
}

/** Whole days since a YYYY-MM-DD day began (local time); 1 on that day itself after midnight. */
export function daysSince(day: string, now: Date = new Date()): number {
  return Math.ceil((now.getTime() - Date.parse(`${day}T00:00:00`)) / DAY_MS) || 0;
}

/** Whole days until a YYYY-MM-DD day begins (local time); 0 on that day itself, so it reads overdue. */
export function daysUntil(day: string, now: Date = new Date()): number {
  // `|| 0` keeps a negative zero out of the figures.
  return Math.ceil((Date.parse(`${day}T00:00:00`) - now.getTime()) / DAY_MS) || 0;
}

export { thousands as thousandsFormat };
