import { describe, expect, it } from "vitest";
import type { CropCycle, CropType } from "@/lib/db";
import {
  addDays,
  cycleStats,
  daysToGo,
  expectedYieldFor,
  filterCycles,
  prefillCycle,
  seasonOf,
} from "./crop-logic";
import { GROWTH_STAGES, STAGE_FILTERS } from "./crop-options";

const cropType: CropType = {
  id: "t",
  farm_id: "f",
  name: "Tomatoes",
  variety: "Roma",
  category: "vegetable",
  typical_growing_days: 90,
  typical_yield_per_unit: 1.333,
  yield_unit: "kg",
  area_unit: "acres",
  notes: "Stake early",
  created_at: "",
  updated_at: "",
};

const cycle = (over: Partial<CropCycle>): CropCycle => ({
  id: "c",
  farm_id: "f",
  cycle_name: "Cycle",
  name: "Cycle",
  variety: null,
  planting_date: null,
  expected_harvest_date: null,
  actual_harvest_date: null,
  area_planted: null,
  area_unit: "acres",
  status: "planted",
  yield_expected: null,
  yield_actual: null,
  yield_unit: "kg",
  notes: null,
  created_at: "",
  updated_at: "",
  ...over,
});

describe("start pre-fill", () => {
  it("names the season and counts the growing days across month and leap-day ends", () => {
    expect([0, 1, 2, 4, 5, 7, 8, 10, 11].map(seasonOf)).toEqual([
      "Winter",
      "Winter",
      "Spring",
      "Spring",
      "Summer",
      "Summer",
      "Fall",
      "Fall",
      "Winter",
    ]);
    expect(addDays("2024-02-28", 1)).toBe("2024-02-29");
    expect(addDays("2025-12-15", 90)).toBe("2026-03-15");
    const values = prefillCycle(cropType, new Date("2025-04-10T12:00:00Z"));
    expect(values).toMatchObject({
      cycle_name: "Tomatoes - 2025 Spring",
      planting_date: "2025-04-10",
      expected_harvest_date: "2025-07-09",
      area_unit: "acres",
      yield_unit: "kg",
      notes: "Stake early",
    });
    expect(prefillCycle({ ...cropType, typical_growing_days: null }).expected_harvest_date).toBe(
      "",
    );
  });

  it("rounds the expected yield to two decimals and leaves it empty without a typical yield", () => {
    expect(expectedYieldFor(cropType, 3)).toBe("4");
    expect(expectedYieldFor(cropType, 2.5)).toBe("3.33");
    expect(expectedYieldFor({ ...cropType, typical_yield_per_unit: null }, 2)).toBe("");
  });
});

describe("cycle list", () => {
  const cycles = [
    cycle({
      id: "a",
      name: "North",
      variety: "Roma",
      status: "growing",
      growth_stage: "flowering",
    }),
    cycle({ id: "b", name: "South", status: "planted", area_planted: 2.5 }),
    cycle({ id: "c", name: "East", status: "planted", growth_stage: "vegetative" }),
    cycle({ id: "d", name: "West", status: "ready", area_planted: 1, area_unit: "hectares" }),
  ];
  const ids = (search: string, status = "all", stage = "all") =>
    filterCycles(cycles, { search, status, stage }).map((entry) => entry.id);

  it("filters by name or variety, status and stage", () => {
    expect(ids("")).toEqual(["a", "b", "c", "d"]);
    expect(ids("rOMa")).toEqual(["a"]);
    expect(ids("th")).toEqual(["a", "b"]);
    expect(ids("", "planted")).toEqual(["b", "c"]);
    expect(ids("", "all", "planted")).toEqual(["b"]);
    expect(ids("", "all", "flowering")).toEqual(["a"]);
    expect(ids("", "all", "mature")).toEqual([]);
  });

  it("offers every stage a cycle can be in, and only those", () => {
    expect(STAGE_FILTERS.map((option) => option.value)).toEqual([
      "all",
      "planted",
      ...GROWTH_STAGES,
    ]);
    const seedling = cycle({
      id: "s",
      name: "Nursery",
      status: "growing",
      growth_stage: "seedling",
    });
    expect(
      filterCycles([...cycles, seedling], { search: "", status: "all", stage: "seedling" }),
    ).toEqual([seedling]);
  });

  it("converts every area into the farm's area unit and names unknown units apart", () => {
    expect(cycleStats(cycles)).toEqual({ total: 4, growing: 1, ready: 1, totalArea: "2.01 ha" });
    expect(cycleStats(cycles, "acres").totalArea).toBe("4.97 acres");
    const odd = cycle({ id: "e", name: "Plot", area_planted: 3, area_unit: "beds" });
    expect(cycleStats([...cycles, odd, odd], "acres").totalArea).toBe(
      "4.97 acres + 2 plots of unknown unit",
    );
    expect(cycleStats([]).totalArea).toBe("0 ha");
  });

  it("counts days to go up to the harvest day, nothing on the day itself", () => {
    const now = new Date("2025-04-10T15:00:00Z");
    expect(daysToGo("2025-04-10", now)).toBe(0);
    expect(daysToGo("2025-04-11", now)).toBe(1);
    expect(daysToGo("2025-04-20", now)).toBe(10);
    expect(daysToGo(null, now)).toBe(0);
  });
});
