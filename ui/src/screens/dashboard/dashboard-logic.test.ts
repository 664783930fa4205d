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

  it("shows the area in the most used unit and notes the others", () => {
    expect(areaTile(null)).toEqual({ value: "0", note: null });
    expect(
      areaTile({
        unit: "acres",
        area: 12.345,
        cycles: 3,
        others: [
          { unit: "hectares", area: 1.5, cycles: 1 },
          { unit: "m²", area: 400, cycles: 1 },
        ],
      }),
    ).toEqual({ value: "12.35 acres", note: "Also 1.5 hectares, 400 m²" });
  });
});
