// The option lists of the stock dialogs and the colours of their badges. Stored values are the
// lower-case codes; labels are what people read.
import type { Tone } from "@/shell/components/badge";

export interface Option {
  value: string;
  label: string;
}

export const PRODUCT_TYPES: Option[] = [
  { value: "raw_material", label: "Raw Material" },
  { value: "supplies", label: "Supplies" },
  { value: "equipment", label: "Equipment" },
  { value: "finished_goods", label: "Finished Goods" },
  { value: "goods_in_process", label: "Goods in Process" },
];

export const CATEGORIES: Option[] = [
  { value: "harvest", label: "Harvest" },
  { value: "raw_harvest", label: "Raw Harvest" },
  { value: "processing_queue", label: "Processing Queue" },
  { value: "finished_goods", label: "Finished Goods" },
  { value: "direct_sale_items", label: "Direct Sale Items" },
  { value: "supplies", label: "Supplies" },
  { value: "equipment", label: "Equipment" },
  { value: "seeds", label: "Seeds" },
  { value: "fertilizer", label: "Fertilizer" },
  { value: "pesticides", label: "Pesticides" },
  { value: "tools", label: "Tools" },
  { value: "packaging", label: "Packaging" },
  { value: "other", label: "Other" },
];

export const QUALITY_GRADES: Option[] = [
  { value: "premium", label: "Premium" },
  { value: "grade_a", label: "Grade A" },
  { value: "grade_b", label: "Grade B" },
  { value: "standard", label: "Standard" },
  { value: "seconds", label: "Seconds" },
  { value: "organic", label: "Organic" },
];

export const PACKAGING_TYPES: Option[] = [
  { value: "bulk", label: "Bulk" },
  { value: "bags", label: "Bags" },
  { value: "boxes", label: "Boxes" },
  { value: "crates", label: "Crates" },
  { value: "pallets", label: "Pallets" },
  { value: "bottles", label: "Bottles" },
  { value: "containers", label: "Containers" },
];

export interface LossType extends Option {
  movementType: string;
}

export const LOSS_TYPES: LossType[] = [
  { value: "damage", label: "Physical Damage", movementType: "waste" },
  { value: "expired", label: "Expired/Past Due", movementType: "expired" },
  { value: "theft", label: "Theft/Missing", movementType: "adjustment" },
  { value: "spoilage", label: "Spoilage/Rot", movementType: "waste" },
  { value: "contamination", label: "Contamination", movementType: "waste" },
  { value: "other", label: "Other", movementType: "adjustment" },
];

export const STATUS_FILTERS: Option[] = [
  { value: "all", label: "All Status" },
  { value: "in_stock", label: "In Stock" },
  { value: "low_stock", label: "Low Stock" },
  { value: "out_of_stock", label: "Out of Stock" },
];

const METRIC_UNITS = ["kg", "grams", "tons", "liters", "ml", "pieces", "bags", "boxes", "units"];
const IMPERIAL_UNITS = [
  "lbs",
  "oz",
  "tons",
  "gallons",
  "fl oz",
  "pieces",
  "bags",
  "boxes",
  "units",
];
const UNSETTLED_UNITS = [
  "kg",
  "tons",
  "lbs",
  "liters",
  "gallons",
  "pieces",
  "bags",
  "boxes",
  "units",
];

/** The unit list for a farm's measurement system; null while the settings are not known. */
export function unitsFor(measurement: string | null | undefined): string[] {
  if (measurement === null || measurement === undefined) return UNSETTLED_UNITS;
  return measurement === "metric" ? METRIC_UNITS : IMPERIAL_UNITS;
}

export function defaultUnitFor(measurement: string | null | undefined): string {
  return measurement === "metric" || measurement === null || measurement === undefined
    ? "kg"
    : "lbs";
}

/** "fl oz" -> "Fl oz". */
export function unitLabel(unit: string): string {
  return unit.charAt(0).toUpperCase() + unit.slice(1);
}

export function labelOf(options: Option[], value: string | null | undefined): string | undefined {
  return options.find((option) => option.value === value)?.label;
}

/** A stored category as shown: the list's label when it is one of the list's values. */
export function categoryLabel(category: string): string {
  return CATEGORIES.find((option) => option.value === category.toLowerCase())?.label ?? category;
}

const BROWN =
  "border-transparent bg-amber-200/70 text-amber-900 dark:bg-amber-950/60 dark:text-amber-200";

export function categoryTone(category: string | null | undefined): Tone | "brown" {
  switch ((category ?? "").toLowerCase()) {
    case "seeds":
      return "green";
    case "fertilizer":
      return "brown";
    case "equipment":
      return "blue";
    case "pesticides":
      return "orange";
    case "tools":
      return "purple";
    default:
      return "grey";
  }
}

export const extraToneClasses = { brown: BROWN } as const;

export function statusTone(status: string | null | undefined): Tone {
  switch (status) {
    case "in_stock":
      return "green";
    case "low_stock":
      return "yellow";
    case "out_of_stock":
      return "red";
    default:
      return "grey";
  }
}
