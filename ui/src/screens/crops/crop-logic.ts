// The crops screen's arithmetic: pre-fills, filters, statistics and countdowns. No React here.
import type { CropCycle, CropType } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { formatAreaTotal } from "@/lib/format";
import { areaUnitShort, convertUnit, settle, unitFamily, unknownPlots } from "@/lib/units";

const DAY_MS = 86_400_000;

/** March-May Spring, June-August Summer, September-November Fall, else Winter. */
export function seasonOf(month: number): string {
  if (month >= 2 && month <= 4) return "Spring";
  if (month >= 5 && month <= 7) return "Summer";
  if (month >= 8 && month <= 10) return "Fall";
  return "Winter";
}

/** A YYYY-MM-DD day plus whole days, as YYYY-MM-DD (calendar arithmetic in UTC). */
export function addDays(day: string, days: number): string {
  const [year, month, date] = day.split("-").map(Number);
  return new Date(Date.UTC(year, month - 1, date + days)).toISOString().slice(0, 10);
}

export function expectedHarvestFor(cropType: CropType, plantingDate: string): string {
  return cropType.typical_growing_days && plantingDate
    ? addDays(plantingDate, cropType.typical_growing_days)
    : "";
}

/** area × typical yield to two decimals; empty without a typical yield. */
export function expectedYieldFor(cropType: CropType, area: number): string {
  if (!cropType.typical_yield_per_unit) return "";
  return String(Math.round(area * cropType.typical_yield_per_unit * 100) / 100);
}

export interface StartCycleValues {
  cycle_name: string;
  planting_date: string;
  expected_harvest_date: string;
  area_planted: string;
  area_unit: string;
  yield_expected: string;
  yield_unit: string;
  notes: string;
}

export function prefillCycle(cropType: CropType, now: Date = new Date()): StartCycleValues {
  const plantingDate = todayLocal(now);
  return {
    cycle_name: `${cropType.name} - ${now.getFullYear()} ${seasonOf(now.getMonth())}`,
    planting_date: plantingDate,
    expected_harvest_date: expectedHarvestFor(cropType, plantingDate),
    area_planted: "",
    area_unit: cropType.area_unit,
    yield_expected: "",
    yield_unit: cropType.yield_unit,
    notes: cropType.notes ?? "",
  };
}

/** cycle_name, else the crop name and " Cycle". */
export function displayName(cycle: Pick<CropCycle, "cycle_name" | "name">): string {
  if (cycle.cycle_name) return cycle.cycle_name;
  return cycle.name ? `${cycle.name} Cycle` : "";
}

/** A started or edited cycle in the list's shape: the display name in cycle_name and name. */
export function asListed(cycle: CropCycle): CropCycle {
  const name = displayName(cycle);
  return { ...cycle, cycle_name: name, name };
}

export interface CycleFilters {
  search: string;
  status: string;
  stage: string;
}

export function filtersActive(filters: CycleFilters): boolean {
  return filters.search !== "" || filters.status !== "all" || filters.stage !== "all";
}

/**
 * A cycle's stage for the stage filter: its latest growth record's stage, or "planted" for a
 * planted cycle that has none yet.
 */
export function stageOf(cycle: CropCycle): string | null {
  if (cycle.growth_stage) return cycle.growth_stage;
  return cycle.status === "planted" ? "planted" : null;
}

export function filterCycles(cycles: CropCycle[], filters: CycleFilters): CropCycle[] {
  const search = filters.search.toLowerCase();
  return cycles.filter((cycle) => {
    const name = (cycle.name ?? "").toLowerCase();
    const variety = (cycle.variety ?? "").toLowerCase();
    const matchesSearch =
      (cycle.name != null && name.includes(search)) ||
      (!!cycle.variety && variety.includes(search));
    const matchesStatus = filters.status === "all" || cycle.status === filters.status;
    const matchesStage = filters.stage === "all" || stageOf(cycle) === filters.stage;
    return matchesSearch && matchesStatus && matchesStage;
  });
}

export interface CycleStats {
  total: number;
  growing: number;
  ready: number;
  totalArea: string;
}

/**
 * Every cycle's area converted into the farm's area unit ("12.35 ha"); areas in no known area
 * unit are never added but named apart ("+ 3 plots of unknown unit").
 */
export function cycleStats(cycles: CropCycle[], areaUnit = "hectares"): CycleStats {
  let area = 0;
  let unknown = 0;
  for (const cycle of cycles) {
    if (!cycle.area_planted) continue;
    const converted =
      unitFamily(cycle.area_unit) === "area"
        ? convertUnit(cycle.area_planted, cycle.area_unit, areaUnit)
        : null;
    if (converted === null) unknown += 1;
    else area += converted;
  }
  const total = formatAreaTotal(settle(area), areaUnitShort(areaUnit));
  return {
    total: cycles.length,
    growing: cycles.filter((cycle) => cycle.status === "growing").length,
    ready: cycles.filter((cycle) => cycle.status === "ready").length,
    totalArea: unknown > 0 ? `${total} ${unknownPlots(unknown)}` : total,
  };
}

/** Whole days until a YYYY-MM-DD day (from local midnight), rounded up. */
export function daysToGo(day: string | null | undefined, now: Date = new Date()): number {
  if (!day) return 0;
  const target = Date.parse(`${day}T00:00:00.000`);
  return Number.isNaN(target) ? 0 : Math.ceil((target - now.getTime()) / DAY_MS) || 0;
}

/** The stock a cycle start may draw on. */
export function isOfferedForUsage(item: { product_type: string; category: string | null }) {
  return (
    item.product_type === "raw_material" ||
    item.product_type === "supplies" ||
    ["Seeds", "Fertilizers", "Chemicals", "Tools"].includes(item.category ?? "")
  );
}

/** A typed number, or 0 when it does not read as one. */
export function numberOr0(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}
