import { describe, expect, it } from "vitest";
import { areaTile, currentMonth, priorityClass } from "./dashboard-logic";

describe("dashboard presentation", () => {
  it("reads the month in local time", () => {
    expect(currentMonth(new Date(2026, 0, 1, 0, 5))).toBe("2026-01");
    expect(currentMonth(new Date(2026, 11, 31, 23, 55))).toBe("2026-12");
  });

  it("colours priorities as the task list does", () => {
    expect(priorityClass("high")).toContain("font-bold");
    expect(priorityClass("medium")).toContain("yellow");
    for (const other of ["low", "urgent", null]) expect(priorityClass(other)).toContain("green");
  });

  it("shows the area in the farm's unit and names plots of unknown unit apart", () => {
    expect(areaTile(null)).toEqual({ value: "0", note: null });
    expect(
      areaTile({
        unit: "acres",
        area: 12.345,
        cycles: 3,
        others: [
          { unit: "beds", area: 1.5, cycles: 2 },
          { unit: "m²", area: 400, cycles: 1 },
        ],
      }),
    ).toEqual({ value: "12.35 acres", note: "+ 3 plots of unknown unit" });
    expect(areaTile({ unit: "hectares", area: 2.714, cycles: 3, others: [] }).value).toBe(
      "2.71 ha",
    );
  });
});
