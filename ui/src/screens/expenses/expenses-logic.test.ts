import { describe, expect, it } from "vitest";
import type { ExpenseRow } from "@/lib/db";
import { expensesCsv } from "./expenses-csv";
import {
  categoryBreakdown,
  expenseSums,
  filterExpenses,
  formatChange,
  monthlyChange,
} from "./expenses-logic";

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

const march = new Date(2026, 2, 20, 12);
const january = new Date(2027, 0, 10, 12);
const all = { search: "", category: "all", status: "all", period: "all" };

describe("expenses", () => {
  it("compares this month with the previous one whatever the filters", () => {
    const cases: [ExpenseRow[], Date, string][] = [
      [[expense({ amount: 150 }), expense({ amount: 200, date: "2026-02-27" })], march, "-25.0%"],
      [[expense({ amount: 150 })], march, "+0.0%"],
      [[expense({ amount: 200 }), expense({ amount: 200, date: "2026-02-01" })], march, "+0.0%"],
      [
        [expense({ date: "2027-01-02", amount: 30 }), expense({ date: "2026-12-31" })],
        january,
        "+200.0%",
      ],
    ];
    for (const [rows, now, text] of cases)
      expect(formatChange(monthlyChange(rows, now))).toBe(text);
  });

  it("filters by period, with last month in January being December", () => {
    const rows = [
      expense({ id: "dec", date: "2026-12-15" }),
      expense({ id: "jan", date: "2027-01-03" }),
      expense({ id: "old", date: "2025-12-15" }),
    ];
    const ids = (period: string, now: Date) =>
      filterExpenses(rows, { ...all, period }, now).map((row) => row.id);
    expect(ids("last_month", january)).toEqual(["dec"]);
    expect(ids("this_month", january)).toEqual(["jan"]);
    expect(ids("this_year", january)).toEqual(["jan"]);
    expect(ids("all", january)).toEqual(["dec", "jan", "old"]);
  });

  it("searches description, vendor and single tags", () => {
    const rows = [
      expense({ id: "tagged", tags: "seeds, tomatoes" }),
      expense({ id: "vendor", vendor: "Agro Supplies" }),
      expense({ id: "split", tags: "toma, toes" }),
    ];
    const ids = (search: string) =>
      filterExpenses(rows, { ...all, search }, march).map((row) => row.id);
    expect(ids("tomatoes")).toEqual(["tagged"]);
    expect(ids("AGRO")).toEqual(["vendor"]);
    expect(ids("seed")).toEqual(["tagged", "vendor", "split"]);
  });

  it("sums and breaks down only the listed expenses, largest category first", () => {
    const listed = filterExpenses(
      [
        expense({ amount: 30, category: "Fuel", status: "pending" }),
        expense({ amount: 60, category: "Labor" }),
        expense({ amount: 10, category: "Fuel" }),
        expense({ amount: 500, category: "Labor", date: "2025-01-01" }),
      ],
      { ...all, period: "this_month" },
      march,
    );
    expect(expenseSums(listed)).toEqual({ total: 100, paid: 70, pending: 30 });
    expect(categoryBreakdown(listed)).toEqual([
      { category: "Labor", total: 60, share: 60 },
      { category: "Fuel", total: 40, share: 40 },
    ]);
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
