import { describe, expect, it } from "vitest";
import { customPeriodProblem, presetPeriod } from "./report-period";

describe("report periods", () => {
  it.each([
    // [today, fiscal year start, season from, season to]
    ["2026-12-16", "january", "2026-01-01", "2026-12-31"],
    ["2026-01-01", "january", "2026-01-01", "2026-12-31"],
    ["2026-03-15", "april", "2025-04-01", "2026-03-31"],
    ["2026-04-01", "april", "2026-04-01", "2027-03-31"],
    ["2026-05-20", "April", "2026-04-01", "2027-03-31"],
    ["2026-01-10", "october", "2025-10-01", "2026-09-30"],
    ["2024-02-29", "march", "2023-03-01", "2024-02-29"],
    ["2026-06-30", "", "2026-01-01", "2026-12-31"],
    ["2026-06-30", "not a month", "2026-01-01", "2026-12-31"],
  ])("on %s a season starting in %s runs %s to %s", (today, start, from, to) => {
    expect(presetPeriod("season", today, start)).toEqual({ from, to });
  });

  it("takes the calendar year and the one before it whatever the season", () => {
    expect(presetPeriod("year", "2026-01-01", "july")).toEqual({
      from: "2026-01-01",
      to: "2026-12-31",
    });
    expect(presetPeriod("lastYear", "2026-12-31", "july")).toEqual({
      from: "2025-01-01",
      to: "2025-12-31",
    });
  });

  it.each([
    ["2026-03-01", "2026-03-01", null],
    ["2026-03-02", "2026-03-01", "The start date must be on or before the end date."],
    ["2026-03-01", "", "Choose both a start and an end date."],
    ["2026-02-30", "2026-03-01", "Enter real calendar dates."],
  ])("custom days %s to %s: %s", (from, to, problem) => {
    expect(customPeriodProblem(from, to)).toBe(problem);
  });
});
