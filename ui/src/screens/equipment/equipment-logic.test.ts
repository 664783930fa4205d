import { describe, expect, it } from "vitest";
import type { EquipmentRow } from "@/lib/db";
import {
  equipmentStats,
  filterEquipment,
  isMaintenanceDue,
  maintenanceState,
} from "./equipment-logic";

const item = (fields: Partial<EquipmentRow>): EquipmentRow => ({
  id: "i",
  farm_id: "f",
  name: "Tractor 1",
  type: "Tractor",
  model: "",
  manufacturer: "",
  serial_number: "",
  status: "operational",
  condition: "good",
  location: "",
  purchase_date: "",
  purchase_price: 0,
  current_value: 0,
  last_maintenance: "",
  next_maintenance: "",
  hours_used: 0,
  fuel_type: "Diesel",
  operator: "Unassigned",
  created_at: "",
  updated_at: "",
  ...fields,
});

// 10:00 UTC on 1 June 2026.
const now = new Date(Date.UTC(2026, 5, 1, 10));

describe("equipment", () => {
  it("is due when next maintenance is at most 30 days ahead or past", () => {
    const cases: [string, boolean][] = [
      ["2026-07-01", true], // 30 days ahead
      ["2026-07-02", false], // 31 days ahead
      ["2026-06-01", true],
      ["2025-01-01", true],
      ["", false],
    ];
    for (const [date, due] of cases) {
      expect(isMaintenanceDue(item({ next_maintenance: date }), now), date).toBe(due);
    }
  });

  it("says overdue for a day before today and due soon from today to 30 days ahead", () => {
    // Late in the local evening: the local calendar day decides, not the UTC one.
    const evening = new Date(2026, 5, 1, 23, 30);
    const cases: [string, string | null][] = [
      ["2026-05-31", "overdue"],
      ["2026-06-01", "due_soon"],
      ["2026-07-01", "due_soon"],
      ["2026-07-02", null],
      ["not a date", null],
    ];
    for (const [date, state] of cases) {
      expect(maintenanceState(item({ next_maintenance: date }), evening), date).toBe(state);
    }
  });

  it("counts all items but values and due maintenance over the listed ones", () => {
    const items = [
      item({ id: "a", current_value: 1000, next_maintenance: "2026-06-10" }),
      item({ id: "b", type: "Planter", status: "maintenance", current_value: 250.5 }),
      item({ id: "c", type: "Planter", current_value: null, next_maintenance: "2026-05-01" }),
    ];
    const listed = filterEquipment(items, { search: "", type: "Planter", status: "all" });
    const stats = equipmentStats(items, listed, now);
    expect([stats.total, stats.operational, stats.totalValue]).toEqual([3, 2, 250.5]);
    expect(stats.due.map((row) => row.id)).toEqual(["c"]);
  });

  it("searches name, manufacturer, model and operator", () => {
    const items = [
      item({ id: "op", operator: "Kofi Mensah" }),
      item({ id: "maker", manufacturer: "Agri Co", operator: null }),
    ];
    const ids = (search: string) =>
      filterEquipment(items, { search, type: "all", status: "all" }).map((row) => row.id);
    expect(ids("kofi")).toEqual(["op"]);
    expect(ids("AGRI")).toEqual(["maker"]);
  });
});
