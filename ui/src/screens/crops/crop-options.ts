// The crop vocabularies, defined once: what is stored (value) and what selects show (label).
import type { Tone } from "@/shell/components/badge";

export interface Option {
  value: string;
  label: string;
}

export const CATEGORIES: Option[] = [
  { value: "vegetable", label: "Vegetable" },
  { value: "fruit", label: "Fruit" },
  { value: "grain", label: "Grain" },
  { value: "herb", label: "Herb" },
  { value: "legume", label: "Legume" },
  { value: "other", label: "Other" },
];

export const YIELD_UNITS: Option[] = [
  { value: "tons", label: "Tons" },
  { value: "kg", label: "Kg" },
  { value: "lbs", label: "Lbs" },
  { value: "bushels", label: "Bushels" },
  { value: "heads", label: "Heads" },
];

export const AREA_UNITS: Option[] = [
  { value: "acres", label: "Acres" },
  { value: "hectares", label: "Hectares" },
  { value: "sq_ft", label: "Square Feet" },
  { value: "sq_m", label: "Square Meters" },
];

/** The edit dialog's shorter area labels and its four yield units ("heads" is kept, not offered). */
export const EDIT_AREA_UNITS: Option[] = [
  { value: "acres", label: "Acres" },
  { value: "hectares", label: "Hectares" },
  { value: "sq_ft", label: "Sq Ft" },
  { value: "sq_m", label: "Sq M" },
];
export const EDIT_YIELD_UNITS: Option[] = YIELD_UNITS.filter((unit) => unit.value !== "heads");

/** What the edit dialog offers; "harvested" is reached only by harvesting. */
export const EDIT_STATUSES: Option[] = [
  { value: "planned", label: "Planned" },
  { value: "planted", label: "Planted" },
  { value: "growing", label: "Growing" },
  { value: "ready", label: "Ready to Harvest" },
  { value: "failed", label: "Failed" },
];

export const STATUS_FILTERS: Option[] = [
  { value: "all", label: "All Status" },
  { value: "planned", label: "Planned" },
  { value: "planted", label: "Planted" },
  { value: "growing", label: "Growing" },
  { value: "ready", label: "Ready" },
  { value: "harvested", label: "Harvested" },
  { value: "failed", label: "Failed" },
];

/** The stages a growth record can name, in the order a crop passes them. */
export const GROWTH_STAGES = ["seedling", "vegetative", "flowering", "fruiting", "mature"];

// A cycle's stage is its latest growth record's, or "planted" before the first one, so these are
// exactly the values the filter can meet.
export const STAGE_FILTERS: Option[] = [
  { value: "all", label: "All Stages" },
  { value: "planted", label: "Planted" },
  ...GROWTH_STAGES.map((stage) => ({
    value: stage,
    label: stage.charAt(0).toUpperCase() + stage.slice(1),
  })),
];

export const CARD_STATUS_TONES: Record<string, Tone> = {
  planned: "grey",
  planted: "grey",
  growing: "green",
  ready: "blue",
  harvested: "grey",
  failed: "red",
};

/** The daily record buttons every cycle offers. */
export const DAILY_RECORDS: Option[] = [
  { value: "weather", label: "Weather" },
  { value: "growth", label: "Growth" },
  { value: "pest_scout", label: "Pest Scout" },
  { value: "treatments", label: "Treatments" },
  { value: "irrigation", label: "Irrigation" },
  { value: "maintenance", label: "Maintenance" },
  { value: "costs", label: "Costs" },
  { value: "notes", label: "Notes" },
];

export function labelOf(options: Option[], value: string | null | undefined): string {
  return options.find((option) => option.value === value)?.label ?? value ?? "";
}
