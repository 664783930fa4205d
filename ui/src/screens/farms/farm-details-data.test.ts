import { describe, expect, it } from "vitest";
import type { FarmDetailsFigures } from "@/lib/db";
import { activityOf, chartPanelsFor, figuresOf } from "./farm-details-data";

const months = ["2025-12", "2026-01", "2026-02", "2026-03", "2026-04", "2026-05"];

function figures(changes: Partial<FarmDetailsFigures> = {}): FarmDetailsFigures {
  return {
    currency: "GHS",
    totalRevenue: 0,
    activeTasks: 0,
    inventoryItems: 0,
    workers: 0,
    inventoryAddedThisMonth: 0,
    workersJoinedThisMonth: 0,
    monthly: months.map((month) => ({ month, revenue: 0, expenses: 0, profit: 0 })),
    cropArea: null,
    weeklyTasks: ["2026-04-13", "2026-04-20", "2026-04-27", "2026-05-04", "2026-05-11"].map(
      (weekStart) => ({ weekStart, completed: 0, pending: 0 }),
    ),
    livestockByType: [],
    livestockByHealth: [],
    milk: { total: 0, byType: [] },
    inventoryLevels: [],
    recentActivity: [],
    ...changes,
  };
}

const withRevenue = (previous: number, current: number) =>
  figures({
    monthly: months.map((month, index) => ({
      month,
      revenue: index === 4 ? previous : index === 5 ? current : 0,
      expenses: 0,
      profit: 0,
    })),
  });

describe("farm details figures", () => {
  it("tells a revenue change only against a month that had revenue", () => {
    expect(figuresOf(withRevenue(200, 250)).revenue.trend).toEqual({
      text: "+25.0% from last month",
      up: true,
    });
    expect(figuresOf(withRevenue(200, 50)).revenue.trend).toEqual({
      text: "-75.0% from last month",
      up: false,
    });
    expect(figuresOf(withRevenue(0, 250)).revenue.trend).toBeNull();
  });

  it("shows money in the farm's currency, a custom code as the code", () => {
    expect(figuresOf(figures({ totalRevenue: 1234.5 })).revenue.value).toMatch(/^GH.*1,234\.50$/);
    expect(figuresOf(figures({ totalRevenue: 1234.5, currency: "CUSTOM:XYZ" })).revenue.value).toBe(
      "XYZ 1,234.50",
    );
  });

  it("gives every panel of an empty farm an empty state instead of a chart", () => {
    for (const type of ["crop", "livestock"]) {
      const panels = chartPanelsFor(type, figures());
      expect(panels.every((panel) => panel.empty !== null)).toBe(true);
    }
    expect(chartPanelsFor("livestock", figures()).map((panel) => panel.title)).toContain(
      "Milk Production",
    );
  });

  it("draws the crop pie in one unit and notes the others", () => {
    const [, pie] = chartPanelsFor(
      "crop",
      figures({
        cropArea: {
          unit: "acres",
          slices: [
            { name: "Maize", area: 3 },
            { name: "Beans", area: 1.5 },
          ],
          others: [{ unit: "beds", area: 4, cycles: 1 }],
        },
      }),
    );
    expect(pie.empty).toBeNull();
    expect(pie.data.map((row) => [row.name, row.value])).toEqual([
      ["Maize", 3],
      ["Beans", 1.5],
    ]);
    expect(pie.description).toContain("in acres");
    expect(pie.note).toBe("Not shown: + 1 plot of unknown unit");
  });

  it("words each kind of event", () => {
    const entries = activityOf(
      figures({
        recentActivity: [
          { kind: "sale", subject: "Ama", at: "2026-05-02T00:00:00.000Z" },
          { kind: "stock_waste", subject: "Feed", at: "2026-05-01T00:00:00.000Z" },
        ],
      }),
    );
    expect(entries.map((entry) => entry.text)).toEqual(["Sale to Ama", "Stock waste: Feed"]);
  });
});
