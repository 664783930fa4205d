// What the equipment screen computes from the loaded rows.
import type { EquipmentRow } from "@/lib/db";

const DAY_MS = 86_400_000;
const CALENDAR_DAY = /^(\d{4})-(\d{2})-(\d{2})/;

/** Due when the next maintenance is at most 30 days away (rounded up), or already past. */
export function isMaintenanceDue(item: EquipmentRow, now: Date = new Date()): boolean {
  const match = CALENDAR_DAY.exec(item.next_maintenance ?? "");
  if (!match) return false;
  const start = Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return Math.ceil((start - now.getTime()) / DAY_MS) <= 30;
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
