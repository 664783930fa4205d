import { describe, expect, it } from "vitest";
import { formatCurrency } from "@/lib/format";
import {
  compareYield,
  daysSince,
  daysUntil,
  emptyRecordValues,
  enterValue,
  fieldLabel,
  fieldProblem,
  keyDataLines,
  optionLabel,
  packageCount,
  recordData,
  recordTypeLabel,
} from "./record-logic";
import { recordTypeForm, type RecordField } from "./record-types";

const field = (type: string, key: string): RecordField =>
  recordTypeForm(type)!.fields.find((entry) => entry.key === key)!;

describe("record form values", () => {
  it("keeps the order of first entry, drops emptied keys and reads numbers", () => {
    let state = emptyRecordValues();
    state = enterValue(state, field("maintenance", "crew_size"), "4");
    state = enterValue(state, field("maintenance", "activity_type"), "weeding");
    state = enterValue(state, field("maintenance", "labor_hours"), "abc");
    state = enterValue(state, field("maintenance", "crew_size"), "");
    expect(recordData(state)).toEqual({ activity_type: "weeding", labor_hours: 0 });
    // Given a value again, a field returns to the place of its first entry.
    state = enterValue(state, field("maintenance", "crew_size"), "5");
    expect(Object.keys(recordData(state))).toEqual(["crew_size", "activity_type", "labor_hours"]);
    // Text is kept as typed.
    state = enterValue(state, field("maintenance", "equipment_used"), "  hoe ");
    expect(recordData(state).equipment_used).toBe("  hoe ");
  });

  it("labels units by system and currency, and options from their values", () => {
    expect(fieldLabel(field("weather", "rainfall"), "imperial", "GHS")).toBe("Rainfall (inches)");
    expect(fieldLabel(field("weather", "temperature_high"), "metric", "GHS")).toBe(
      "High Temperature (°C)",
    );
    expect(fieldLabel(field("costs", "amount"), "metric", "KES")).toBe("Amount (KSh)");
    expect(fieldLabel(field("costs", "amount"), "metric", "CUSTOM:XYZ")).toBe("Amount (XYZ)");
    expect(fieldLabel(field("weather", "humidity"), "metric", "GHS")).toBe("Humidity (%)");
    expect(optionLabel("hand_water")).toBe("Hand Water");
    expect(optionLabel("grade_a")).toBe("Grade A");
  });
});

describe("Key Data", () => {
  const meta = { measurement_unit_system: "metric", currency: "GHS" };
  it.each([
    [
      "weather",
      { temperature_high: 30, temperature_low: 18, rainfall: 4, conditions: "rainy", ...meta },
      ["High: 30°", "Low: 18°", "Rain: 4"],
    ],
    ["weather", { rainfall: 0, conditions: "sunny", ...meta }, ["sunny"]],
    [
      "costs",
      { amount: 12.5, cost_type: "labor", ...meta, currency: "USD" },
      ["Type: labor", "$12.50"],
    ],
    ["costs", { amount: 3 }, [formatCurrency(3, "GHS")]],
    ["costs", { amount: 24000, currency: "CUSTOM:KES" }, [formatCurrency(24000, "KES")]],
    [
      "irrigation",
      { duration_minutes: 40, irrigation_method: "drip" },
      ["Method: drip", "Duration: 40min"],
    ],
    ["germination", { emergence_percentage: 85 }, ["Emergence: 85%"]],
    [
      "maintenance",
      { crew_size: 4, activity_type: "weeding", labor_hours: 2, ...meta },
      ["crew_size: 4", "activity_type: weeding"],
    ],
    ["notes", { priority: "high", ...meta }, ["priority: high"]],
    ["measure", { ...meta }, []],
    ["harvest", { yield: 40, ...meta }, ["yield: 40"]],
  ])("%s %j", (type, data, lines) => {
    expect(keyDataLines({ record_type: type, data })).toEqual(lines);
  });

  it("labels unknown types by their value", () => {
    expect(recordTypeLabel("harvest").label).toBe("Harvest");
    expect(recordTypeLabel("fertilize").label).toBe("Fertilization");
    expect(recordTypeLabel("harvest").tone).toBe(recordTypeLabel("notes").tone);
  });
});

describe("record field limits", () => {
  it("words range and whole-number problems as the host does", () => {
    const humidity = recordTypeForm("weather")!.fields.find((f) => f.key === "humidity")!;
    const leaves = recordTypeForm("growth")!.fields.find((f) => f.key === "leaf_count")!;
    const rain = recordTypeForm("weather")!.fields.find((f) => f.key === "rainfall")!;
    expect(fieldProblem(humidity, 101)).toBe("Humidity (%) must be between 0 and 100");
    expect(fieldProblem(humidity, 55)).toBeNull();
    expect(fieldProblem(leaves, 12.5)).toBe("Leaf Count must be a whole number");
    expect(fieldProblem(rain, 12.25)).toBeNull();
    expect(fieldProblem(leaves, Number.NaN)).toBeNull();
  });
});

describe("harvest figures", () => {
  it.each([
    [100, 110, true, "+10 kg", "10.0"],
    [100, 90, false, "-10 kg", "-10.0"],
    [100, 100, true, "+0 kg", "0.0"],
    [1000, 2500, true, "+1,500 kg", "150.0"],
  ])("expected %d, actual %d", (expected, actual, above, difference, percentage) => {
    expect(compareYield(expected, actual, "kg")).toEqual({ above, difference, percentage });
  });

  it.each([
    [2, "tons", 50, "kg", 40],
    [1, "tons", 5, "lbs", 440],
    [100, "kg", 3, "kg", 33],
    [100, "kg", 5, "lbs", 44],
    [10, "kg", 50, "kg", 0],
    [10, "kg", 0, "kg", 0],
    [1.1, "tons", 1.1, "kg", 1000],
    [1.9, "kg", 0.1, "kg", 19],
    [0.3, "kg", 0.1, "kg", 3],
    [3, "crates", 1, "kg", null],
  ])("%d %s into %d %s packages", (quantity, unit, size, packageUnit, count) => {
    expect(packageCount(quantity, unit, size, packageUnit)).toBe(count);
  });

  it("counts days from and to local midnight", () => {
    const now = new Date(2025, 2, 10, 9);
    expect(daysSince("2025-03-10", now)).toBe(1);
    expect(daysSince("2025-03-01", now)).toBe(10);
    expect(daysSince("2025-03-12", now)).toBe(-1);
    expect(daysUntil("2025-03-10", now)).toBe(0);
    expect(daysUntil("2025-03-11", now)).toBe(1);
    expect(daysUntil("2025-03-01", now)).toBe(-9);
  });
});
