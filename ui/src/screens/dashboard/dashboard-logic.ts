// Presentation rules of the dashboard, kept apart from the components so they can be tested.
import type { ActiveArea, FarmSummary } from "@/lib/db";
import { toCalendarDate } from "@/lib/dates";
import { areaUnitShort, unknownPlots } from "@/lib/units";

export const EMPTY_SUMMARY: FarmSummary = {
  workers: 0,
  pendingTasks: 0,
  inventoryItems: 0,
  monthlyExpenses: 0,
  activeCrops: 0,
  livestock: 0,
  equipment: 0,
  recentTasks: [],
  currency: "GHS",
  activeArea: null,
};

/** The user's current month, "YYYY-MM": what "this month" means on the dashboard. */
export function currentMonth(now: Date = new Date()): string {
  return toCalendarDate(now).slice(0, 7);
}

/** Owners and managers are offered the adding actions. */
export function mayAdd(permissionType: string | null | undefined): boolean {
  return permissionType === "OWNER" || permissionType === "MANAGER";
}

/** "high" red and bold, "medium" yellow, anything else green. */
export function priorityClass(priority: string | null | undefined): string {
  if (priority === "high") return "font-bold text-red-600 dark:text-red-400";
  if (priority === "medium") return "text-yellow-600 dark:text-yellow-400";
  return "text-green-600 dark:text-green-400";
}

export function capitalizeFirst(text: string | null | undefined): string {
  const value = text ?? "";
  return value.charAt(0).toUpperCase() + value.slice(1);
}

const areaFormat = new Intl.NumberFormat("en-US", { maximumFractionDigits: 2 });

/** "12.5 acres", "12.35 ha". */
export function formatArea(area: number, unit: string): string {
  return `${areaFormat.format(area)} ${areaUnitShort(unit)}`;
}

/**
 * The "Total Area" tile: every active cycle's area in the farm's area unit, and the plots whose
 * unit is no known area unit named apart.
 */
export function areaTile(area: ActiveArea | null): { value: string; note: string | null } {
  if (!area) return { value: "0", note: null };
  const unknown = area.others.reduce((count, other) => count + other.cycles, 0);
  return {
    value: formatArea(area.area, area.unit),
    note: unknown > 0 ? unknownPlots(unknown) : null,
  };
}
