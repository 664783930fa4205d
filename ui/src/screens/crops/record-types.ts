// The thirteen crop record types and their forms: one table drives the record dialog, the record
// buttons' dialogs and the records table's labels and colours.
import {
  Award,
  Bug,
  CloudSun,
  Banknote,
  Droplets,
  FlaskConical,
  Leaf,
  type LucideIcon,
  Ruler,
  Shovel,
  Sprout,
  StickyNote,
  TrendingUp,
  Wrench,
} from "lucide-react";
import { GROWTH_STAGES } from "./crop-options";

export type MeasurementSystem = "metric" | "imperial";

/** A value per measurement system: metric first, imperial second. */
export interface BySystem<T> {
  metric: T;
  imperial: T;
}

interface FieldBase {
  key: string;
  /** The label text; a unit is appended in parentheses when one is given. */
  label: string;
  /** A unit per system, or "currency" for the farm currency's symbol. */
  unit?: BySystem<string> | "currency";
}

export interface NumberField extends FieldBase {
  input: "number";
  min?: number;
  max?: number;
  /** Without a step only whole numbers are accepted. */
  step?: number | BySystem<number>;
}

export interface SelectField extends FieldBase {
  input: "select";
  options: string[] | BySystem<string[]>;
}

export interface TextField extends FieldBase {
  input: "text";
}

export type RecordField = NumberField | SelectField | TextField;

export interface RecordTypeForm {
  type: string;
  buttonLabel: string;
  title: string;
  description: string;
  tableLabel: string;
  /** Badge classes for the records table. */
  tone: string;
  icon: LucideIcon;
  fields: RecordField[];
}

const TEMPERATURE = { metric: "°C", imperial: "°F" };
const LENGTH = { metric: "cm", imperial: "inches" };
const RATING = ["excellent", "good", "fair", "poor"];
const PERCENT = { min: 0, max: 100 };

// Written out in full so the stylesheet build finds every class.
const TONES = {
  blue: "border-transparent bg-blue-100 text-blue-800 dark:bg-blue-900/40 dark:text-blue-300",
  green: "border-transparent bg-green-100 text-green-800 dark:bg-green-900/40 dark:text-green-300",
  red: "border-transparent bg-red-100 text-red-800 dark:bg-red-900/40 dark:text-red-300",
  purple:
    "border-transparent bg-purple-100 text-purple-800 dark:bg-purple-900/40 dark:text-purple-300",
  cyan: "border-transparent bg-cyan-100 text-cyan-800 dark:bg-cyan-900/40 dark:text-cyan-300",
  orange:
    "border-transparent bg-orange-100 text-orange-800 dark:bg-orange-900/40 dark:text-orange-300",
  yellow:
    "border-transparent bg-yellow-100 text-yellow-800 dark:bg-yellow-900/40 dark:text-yellow-300",
  gray: "border-transparent bg-gray-100 text-gray-800 dark:bg-gray-800 dark:text-gray-300",
  emerald:
    "border-transparent bg-emerald-100 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-300",
  lime: "border-transparent bg-lime-100 text-lime-800 dark:bg-lime-900/40 dark:text-lime-300",
  indigo:
    "border-transparent bg-indigo-100 text-indigo-800 dark:bg-indigo-900/40 dark:text-indigo-300",
};

/** The badge of a type without a form of its own. */
export const OTHER_TONE = TONES.gray;

export const recordTypeForms: RecordTypeForm[] = [
  {
    type: "weather",
    buttonLabel: "Weather",
    title: "Weather Record",
    description: "Record daily weather conditions",
    tableLabel: "Weather",
    tone: TONES.blue,
    icon: CloudSun,
    fields: [
      {
        key: "temperature_high",
        label: "High Temperature",
        unit: TEMPERATURE,
        input: "number",
        step: 0.1,
      },
      {
        key: "temperature_low",
        label: "Low Temperature",
        unit: TEMPERATURE,
        input: "number",
        step: 0.1,
      },
      { key: "humidity", label: "Humidity (%)", input: "number", ...PERCENT },
      {
        key: "rainfall",
        label: "Rainfall",
        unit: { metric: "mm", imperial: "inches" },
        input: "number",
        step: { metric: 0.1, imperial: 0.01 },
      },
      {
        key: "wind_speed",
        label: "Wind Speed",
        unit: { metric: "km/h", imperial: "mph" },
        input: "number",
        step: 0.1,
      },
      {
        key: "conditions",
        label: "Conditions",
        input: "select",
        options: ["sunny", "cloudy", "overcast", "rainy", "stormy"],
      },
    ],
  },
  {
    type: "growth",
    buttonLabel: "Growth",
    title: "Growth Record",
    description: "Track plant growth measurements",
    tableLabel: "Growth",
    tone: TONES.green,
    icon: TrendingUp,
    fields: [
      { key: "plant_height", label: "Plant Height", unit: LENGTH, input: "number", step: 0.1 },
      { key: "canopy_width", label: "Canopy Width", unit: LENGTH, input: "number", step: 0.1 },
      { key: "leaf_count", label: "Leaf Count", input: "number" },
      {
        key: "growth_stage",
        label: "Growth Stage",
        input: "select",
        options: GROWTH_STAGES,
      },
      { key: "health_rating", label: "Health Rating", input: "select", options: RATING },
    ],
  },
  {
    type: "pest_scout",
    buttonLabel: "Pest Scout",
    title: "Pest Scouting",
    description: "Record pest and disease observations",
    tableLabel: "Pest Scout",
    tone: TONES.red,
    icon: Bug,
    fields: [
      { key: "pest_type", label: "Pest/Disease Type", input: "text" },
      {
        key: "severity",
        label: "Severity",
        input: "select",
        options: ["none", "low", "moderate", "high", "severe"],
      },
      { key: "location", label: "Location in Field", input: "text" },
      { key: "affected_plants", label: "Number of Affected Plants", input: "number" },
      {
        key: "beneficial_insects",
        label: "Beneficial Insects Present",
        input: "select",
        options: ["none", "few", "moderate", "many"],
      },
    ],
  },
  {
    type: "treatments",
    buttonLabel: "Treatments",
    title: "Treatment Application",
    description: "Record fertilizer, pesticide, and other treatments",
    tableLabel: "Treatments",
    tone: TONES.purple,
    icon: FlaskConical,
    fields: [
      {
        key: "treatment_type",
        label: "Treatment Type",
        input: "select",
        options: ["fertilizer", "pesticide", "herbicide", "fungicide", "amendment"],
      },
      { key: "product_name", label: "Product Name", input: "text" },
      { key: "application_rate", label: "Application Rate", input: "text" },
      {
        key: "application_method",
        label: "Application Method",
        input: "select",
        options: ["spray", "granular", "injection", "broadcast", "foliar"],
      },
      { key: "weather_conditions", label: "Weather During Application", input: "text" },
    ],
  },
  {
    type: "irrigation",
    buttonLabel: "Irrigation",
    title: "Irrigation Record",
    description: "Track watering and irrigation activities",
    tableLabel: "Irrigation",
    tone: TONES.cyan,
    icon: Droplets,
    fields: [
      {
        key: "irrigation_method",
        label: "Irrigation Method",
        input: "select",
        options: ["drip", "sprinkler", "flood", "hand_water", "overhead"],
      },
      { key: "duration_minutes", label: "Duration (minutes)", input: "number" },
      {
        key: "water_amount",
        label: "Water Amount",
        unit: { metric: "liters", imperial: "gallons" },
        input: "number",
        step: 0.1,
      },
      {
        key: "soil_moisture_before",
        label: "Soil Moisture Before (%)",
        input: "number",
        ...PERCENT,
      },
      { key: "soil_moisture_after", label: "Soil Moisture After (%)", input: "number", ...PERCENT },
    ],
  },
  {
    type: "maintenance",
    buttonLabel: "Maintenance",
    title: "Maintenance Record",
    description: "Record pruning, cultivation, and maintenance activities",
    tableLabel: "Maintenance",
    tone: TONES.orange,
    icon: Wrench,
    fields: [
      {
        key: "activity_type",
        label: "Activity Type",
        input: "select",
        options: ["pruning", "cultivation", "weeding", "mulching", "staking", "training"],
      },
      { key: "equipment_used", label: "Equipment Used", input: "text" },
      { key: "labor_hours", label: "Labor Hours", input: "number", step: 0.25 },
      { key: "crew_size", label: "Crew Size", input: "number" },
      { key: "completion_percentage", label: "Completion %", input: "number", ...PERCENT },
    ],
  },
  {
    type: "costs",
    buttonLabel: "Costs",
    title: "Cost Record",
    description: "Track expenses and labor costs",
    tableLabel: "Costs",
    tone: TONES.yellow,
    icon: Banknote,
    fields: [
      {
        key: "cost_type",
        label: "Cost Type",
        input: "select",
        options: ["labor", "materials", "equipment", "fuel", "utilities", "other"],
      },
      { key: "amount", label: "Amount", unit: "currency", input: "number", step: 0.01 },
      { key: "description", label: "Description", input: "text" },
      { key: "vendor", label: "Vendor/Supplier", input: "text" },
      { key: "receipt_number", label: "Receipt/Invoice Number", input: "text" },
    ],
  },
  {
    type: "notes",
    buttonLabel: "Notes",
    title: "General Notes",
    description: "Record observations and general notes",
    tableLabel: "Notes",
    tone: TONES.gray,
    icon: StickyNote,
    fields: [
      {
        key: "observation_type",
        label: "Observation Type",
        input: "select",
        options: ["general", "concern", "success", "reminder", "photo_note"],
      },
      {
        key: "priority",
        label: "Priority",
        input: "select",
        options: ["low", "medium", "high", "urgent"],
      },
    ],
  },
  {
    type: "germination",
    buttonLabel: "Germination",
    title: "Germination Record",
    description: "Track seed germination and emergence",
    tableLabel: "Germination",
    tone: TONES.emerald,
    icon: Sprout,
    fields: [
      { key: "emergence_percentage", label: "Emergence Percentage", input: "number", ...PERCENT },
      { key: "days_to_emergence", label: "Days to Emergence", input: "number" },
      { key: "seedling_vigor", label: "Seedling Vigor", input: "select", options: RATING },
      { key: "uniformity", label: "Uniformity", input: "select", options: RATING },
    ],
  },
  {
    type: "fertilize",
    buttonLabel: "Fertilize",
    title: "Fertilization Record",
    description: "Record fertilizer applications",
    tableLabel: "Fertilization",
    tone: TONES.lime,
    icon: Leaf,
    fields: [
      { key: "fertilizer_type", label: "Fertilizer Type", input: "text" },
      { key: "npk_ratio", label: "N-P-K Ratio", input: "text" },
      {
        key: "application_rate",
        label: "Application Rate",
        unit: { metric: "kg/hectare", imperial: "lbs/acre" },
        input: "number",
        step: 0.1,
      },
      {
        key: "application_method",
        label: "Application Method",
        input: "select",
        options: ["broadcast", "side_dress", "foliar", "injection", "fertigation"],
      },
    ],
  },
  {
    type: "measure",
    buttonLabel: "Measure",
    title: "Measurement Record",
    description: "Record detailed plant measurements",
    tableLabel: "Measurements",
    tone: TONES.gray,
    icon: Ruler,
    fields: [
      {
        key: "measurement_type",
        label: "Measurement Type",
        input: "select",
        options: ["height", "width", "fruit_size", "root_depth", "stem_diameter"],
      },
      { key: "measurement_value", label: "Measurement Value", input: "number", step: 0.1 },
      {
        key: "measurement_unit",
        label: "Unit",
        input: "select",
        options: { metric: ["cm", "mm", "m"], imperial: ["inches", "feet"] },
      },
      { key: "sample_size", label: "Sample Size (plants measured)", input: "number" },
    ],
  },
  {
    type: "quality",
    buttonLabel: "Quality",
    title: "Quality Assessment",
    description: "Assess crop quality and market readiness",
    tableLabel: "Quality",
    tone: TONES.indigo,
    icon: Award,
    fields: [
      {
        key: "quality_grade",
        label: "Quality Grade",
        input: "select",
        options: ["premium", "grade_a", "grade_b", "grade_c", "reject"],
      },
      {
        key: "size_category",
        label: "Size Category",
        input: "select",
        options: ["small", "medium", "large", "extra_large"],
      },
      { key: "color_rating", label: "Color Rating", input: "select", options: RATING },
      {
        key: "firmness",
        label: "Firmness",
        input: "select",
        options: ["very_firm", "firm", "soft", "very_soft"],
      },
      { key: "defects_percentage", label: "Defects (%)", input: "number", ...PERCENT },
    ],
  },
  {
    type: "planting",
    buttonLabel: "Planting",
    title: "Planting Record",
    description: "Record sowing or transplanting and the seed used",
    tableLabel: "Planting",
    tone: TONES.lime,
    icon: Shovel,
    fields: [
      {
        key: "planting_method",
        label: "Planting Method",
        input: "select",
        options: ["direct_seeding", "transplanting", "broadcasting", "cuttings"],
      },
      { key: "seed_source", label: "Seed Source", input: "text" },
      { key: "seeds_planted", label: "Seeds/Plants Planted", input: "number" },
      { key: "row_spacing", label: "Row Spacing", unit: LENGTH, input: "number", step: 0.1 },
      { key: "plant_spacing", label: "Plant Spacing", unit: LENGTH, input: "number", step: 0.1 },
    ],
  },
];

/** The field work that may take inputs out of stock as it is recorded. */
export const STOCK_DRAWING_TYPES = ["fertilize", "treatments", "irrigation", "planting"];

export function recordTypeForm(type: string): RecordTypeForm | undefined {
  return recordTypeForms.find((form) => form.type === type);
}
