// What the equipment screen computes from the loaded rows.
import type { EquipmentRow } from "@/lib/db";

const DAY_MS = 86_400_000;
const CALENDAR_DAY = /^(\d{4})-(\d{2})-(\d{2})/;

export type MaintenanceState = "overdue" | "due_soon" | null;

/**
 * "overdue" when the next maintenance day lies before the local today, "due_soon" from today up
 * to 30 days ahead, otherwise null (also without a date).
 */
export function maintenanceState(item: EquipmentRow, now: Date = new Date()): MaintenanceState {
  const match = CALENDAR_DAY.exec(item.next_maintenance ?? "");
  if (!match) return null;
  // Whole calendar days between the two dates, counted in UTC so a clock change is no day.
  const due = Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  const today = Date.UTC(now.getFullYear(), now.getMonth(), now.getDate());
  const days = Math.round((due - today) / DAY_MS);
  if (days < 0) return "overdue";
  return days <= 30 ? "due_soon" : null;
}

/** Due when the next maintenance is at most 30 days away, or already past. */
export function isMaintenanceDue(item: EquipmentRow, now: Date = new Date()): boolean {
  return maintenanceState(item, now) !== null;
}

export interface EquipmentFilter {
  search: string;
  type: string;
  status: string;
}

export function filterEquipment(
  items: readonly EquipmentRow[],
  { search, type, status }: EquipmentFilter,
): EquipmentRow[] {
  const needle = search.toLowerCase();
  return items.filter(
    (item) =>
      (!needle ||
        [item.name, item.manufacturer, item.model, item.operator].some((text) =>
          (text ?? "").toLowerCase().includes(needle),
        )) &&
      (type === "all" || item.type === type) &&
      (status === "all" || item.status === status),
  );
}

/** Counts over every item; value and due maintenance over the listed ones. */
export function equipmentStats(
  all: readonly EquipmentRow[],
  listed: readonly EquipmentRow[],
  now: Date = new Date(),
) {
  const due = listed.filter((item) => isMaintenanceDue(item, now));
  return {
    total: all.length,
    operational: all.filter((item) => item.status === "operational").length,
    totalValue: listed.reduce((sum, item) => sum + (Number(item.current_value) || 0), 0),
    due,
  };
}

/** A form's number text: the decimal it starts with, or 0. */
export function readAmount(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}
