// The unit catalogue, mirrored from the host's: every conversion goes through it, so values of
// different kinds (weight, volume, count, area) are never added or compared.

export type UnitFamily = "mass" | "volume" | "count" | "area";

interface UnitEntry {
  family: UnitFamily;
  /** Size in the family's base unit (kg, liters, pieces, sq_m); 0: a container of unknown content. */
  factor: number;
}

const CATALOGUE: Record<string, UnitEntry> = {
  kg: { family: "mass", factor: 1 },
  g: { family: "mass", factor: 0.001 },
  grams: { family: "mass", factor: 0.001 },
  tons: { family: "mass", factor: 1000 },
  ton: { family: "mass", factor: 1000 },
  tonnes: { family: "mass", factor: 1000 },
  lbs: { family: "mass", factor: 0.45359237 },
  lb: { family: "mass", factor: 0.45359237 },
  oz: { family: "mass", factor: 0.028349523125 },
  liters: { family: "volume", factor: 1 },
  litres: { family: "volume", factor: 1 },
  l: { family: "volume", factor: 1 },
  ml: { family: "volume", factor: 0.001 },
  gallons: { family: "volume", factor: 3.785411784 },
  "fl oz": { family: "volume", factor: 0.0295735295625 },
  bushels: { family: "volume", factor: 35.23907016688 },
  cubic_m: { family: "volume", factor: 1000 },
  pieces: { family: "count", factor: 1 },
  units: { family: "count", factor: 1 },
  heads: { family: "count", factor: 1 },
  dozen: { family: "count", factor: 12 },
  packages: { family: "count", factor: 0 },
  crates: { family: "count", factor: 0 },
  bags: { family: "count", factor: 0 },
  boxes: { family: "count", factor: 0 },
  sacks: { family: "count", factor: 0 },
  bunches: { family: "count", factor: 0 },
  trays: { family: "count", factor: 0 },
  bottles: { family: "count", factor: 0 },
  containers: { family: "count", factor: 0 },
  sq_m: { family: "area", factor: 1 },
  sq_ft: { family: "area", factor: 0.09290304 },
  hectares: { family: "area", factor: 10000 },
  acres: { family: "area", factor: 4046.8564224 },
};

const FAMILY_WORDS: Record<UnitFamily, string> = {
  mass: "weight",
  volume: "volume",
  count: "count",
  area: "area",
};

const key = (unit: string | null | undefined) => (unit ?? "").trim().toLowerCase();

export function unitFamily(unit: string | null | undefined): UnitFamily | null {
  return CATALOGUE[key(unit)]?.family ?? null;
}

/** How many `to` make one `from`; 1 for equal units; null when they cannot be converted. */
export function unitFactor(
  from: string | null | undefined,
  to: string | null | undefined,
): number | null {
  if (key(from) === key(to)) return 1;
  const source = CATALOGUE[key(from)];
  const target = CATALOGUE[key(to)];
  if (!source || !target || source.family !== target.family) return null;
  if (source.factor === 0 || target.factor === 0) return null;
  return source.factor / target.factor;
}

export const canConvert = (from: string, to: string) => unitFactor(from, to) !== null;

/** A value in `from` expressed in `to`, settled; null when the units cannot be converted. */
export function convertUnit(value: number, from: string, to: string): number | null {
  const factor = unitFactor(from, to);
  if (factor === null) return null;
  return factor === 1 ? value : settle(value * factor);
}

/** The host's wording for a unit that cannot be read as another. */
export function unitRefusal(from: string, to: string, action = "use"): string {
  const target = CATALOGUE[key(to)];
  const source = CATALOGUE[key(from)];
  const text = `Cannot compare ${from} with ${to}: `;
  if (target && target.factor !== 0 && (!source || source.family !== target.family)) {
    return `${text}${action} a unit of ${FAMILY_WORDS[target.family]}`;
  }
  return `${text}${action} ${to}`;
}

/** Whole `size`s in `quantity`, floored with a relative tolerance (1.9 / 0.1 is 19, not 18). */
export function wholeCount(quantity: number, size: number): number {
  if (!(size > 0) || !Number.isFinite(quantity)) return 0;
  const ratio = quantity / size;
  const nearest = Math.round(ratio);
  if (Math.abs(ratio - nearest) <= 1e-9 * Math.max(1, Math.abs(ratio))) return nearest;
  return Math.floor(ratio);
}

/** A figure without binary residue: rounded to 9 decimals (0.1 + 0.2 - 0.3 gives 0). */
export function settle(value: number): number {
  if (!Number.isFinite(value)) return value;
  const rounded = Number(Number(value.toFixed(9)).toPrecision(15));
  return rounded === 0 ? 0 : rounded;
}

/** Area units a farm can keep its totals in. */
export const AREA_UNIT_CHOICES = [
  { value: "hectares", label: "Hectares", short: "ha" },
  { value: "acres", label: "Acres", short: "acres" },
  { value: "sq_m", label: "Square Meters", short: "sq m" },
  { value: "sq_ft", label: "Square Feet", short: "sq ft" },
];

/** The farm's area unit: its setting, else hectares for metric and acres for imperial. */
export function farmAreaUnit(
  settings: { area_unit?: string | null; measurement_unit?: string | null } | null | undefined,
): string {
  if (settings?.area_unit) return settings.area_unit;
  return settings?.measurement_unit === "imperial" ? "acres" : "hectares";
}

/** "ha" for hectares, "sq m" for sq_m …; other units as stored. */
export function areaUnitShort(unit: string): string {
  return AREA_UNIT_CHOICES.find((choice) => choice.value === unit)?.short ?? unit;
}

/** "+ 3 plots of unknown unit": areas left out of a total. */
export function unknownPlots(count: number): string {
  return `+ ${count} ${count === 1 ? "plot" : "plots"} of unknown unit`;
}

const ONE_AREA_UNIT: Record<string, string> = {
  hectares: "hectare",
  acres: "acre",
  sq_m: "square meter",
  sq_ft: "square foot",
};

/** One of an area unit, for "per …": "hectare" for hectares, "square foot" for sq_ft. */
export function areaUnitSingular(unit: string | null | undefined): string {
  if (!unit) return "";
  return ONE_AREA_UNIT[unit] ?? unit.replace(/_/g, " ");
}

/** A yield for an area as read aloud: "5 tons per hectare". */
export function yieldPerArea(
  amount: number | string,
  yieldUnit: string | null | undefined,
  areaUnit: string | null | undefined,
): string {
  return `${amount} ${yieldUnit ?? ""} per ${areaUnitSingular(areaUnit)}`.replace(/\s+/g, " ");
}
