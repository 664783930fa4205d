import { describe, expect, it } from "vitest";
import type { ExpenseRow } from "@/lib/db";
import { expensesCsv } from "./expenses-csv";
import { categoryBreakdown, formatChange, monthlyChange, tagsOf } from "./expenses-logic";

const expense = (fields: Partial<ExpenseRow>): ExpenseRow => ({
  id: "e",
  farm_id: "f",
  description: "Seed",
  category: "Seeds & Plants",
  amount: 10,
  date: "2026-03-05",
  vendor: null,
  payment_method: null,
  status: "paid",
  receipt: 0,
  tags: null,
  created_at: "",
  updated_at: "",
  ...fields,
});

describe("expenses", () => {
  it("compares this month with the previous one, +0.0% without a previous month", () => {
    const cases: [number, number, string][] = [
      [150, 200, "-25.0%"],
      [150, 0, "+0.0%"],
      [200, 200, "+0.0%"],
      [30, 10, "+200.0%"],
      [0, 80, "-100.0%"],
    ];
    for (const [thisMonth, lastMonth, text] of cases)
      expect(formatChange(monthlyChange(thisMonth, lastMonth))).toBe(text);
  });

  it("gives each category its share of the listed total, in the host's order", () => {
    expect(
      categoryBreakdown(
        [
          { category: "Labor", total: 60 },
          { category: "Fuel", total: 40 },
        ],
        100,
      ),
    ).toEqual([
      { category: "Labor", total: 60, share: 60 },
      { category: "Fuel", total: 40, share: 40 },
    ]);
    expect(categoryBreakdown([{ category: "Maintenance", total: 0 }], 0)).toEqual([
      { category: "Maintenance", total: 0, share: 0 },
    ]);
  });

  it("reads tags one by one, trimmed, without empty pieces", () => {
    expect(tagsOf({ tags: " seeds ,\u00a0tomatoes\u00a0, ," })).toEqual(["seeds", "tomatoes"]);
    expect(tagsOf({ tags: null })).toEqual([]);
  });

  it("writes a CSV a spreadsheet reads back field for field", () => {
    const csv = expensesCsv(
      [
        expense({
          description: 'Seed "Gold", 5kg',
          amount: 1234.5,
          vendor: "Agro\nLtd",
          tags: "seeds, tomatoes",
          receipt: 1,
        }),
        expense({ description: "=SUM(A1)", amount: 0.1 + 0.2 }),
      ],
      "CUSTOM:XYZ",
    );
    expect(csv.startsWith('\uFEFF"Date","Description"')).toBe(true);
    const lines = csv.slice(1).split("\r\n");
    expect(lines[1]).toBe(
      '"2026-03-05","Seed ""Gold"", 5kg","Seeds & Plants","1234.50","XYZ","paid","Agro\nLtd","","yes","seeds, tomatoes"',
    );
    expect(lines[2]).toContain(`"'=SUM(A1)"`);
    expect(lines[2]).toContain('"0.30","XYZ"');
    expect(lines[3]).toBe("");
  });
});
