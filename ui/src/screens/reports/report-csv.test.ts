import { describe, expect, it } from "vitest";
import type { ProfitAndLoss, SalesLedger } from "@/lib/db";
import { harvestLotsCsv, inputLogCsv, profitAndLossCsv, salesLedgerCsv } from "./report-csv";

/** The files' own form: a byte-order mark, CRLF rows, every field quoted, "" for a quote. */
function parse(text: string): string[][] {
  expect(text.startsWith("\uFEFF")).toBe(true);
  expect(text.endsWith("\r\n")).toBe(true);
  return text
    .slice(1, -2)
    .split("\r\n")
    .map((line) =>
      [...line.matchAll(/"((?:[^"]|"")*)"/g)].map((match) => match[1].replaceAll('""', '"')),
    );
}

/** Each row as an object keyed by the header. */
function records(text: string): Record<string, string>[] {
  const [header, ...rows] = parse(text);
  return rows.map((row) => {
    expect(row).toHaveLength(header.length);
    return Object.fromEntries(header.map((name, index) => [name, row[index]]));
  });
}

const report: ProfitAndLoss = {
  farmId: "f",
  from: "2026-01-01",
  to: "2026-02-28",
  currency: "CUSTOM:KES",
  revenue: 500,
  costs: {
    total: 170.5,
    byCategory: [
      { category: "Fertilizers", amount: 120.25 },
      { category: "Labor", amount: 50.25 },
    ],
  },
  margin: 329.5,
  byMonth: [
    { month: "2026-01", revenue: 300, costs: 120.25, margin: 179.75 },
    { month: "2026-02", revenue: 200, costs: 50.25, margin: 149.75 },
  ],
  byCycle: [
    {
      cycleId: "c1",
      cycleName: "=Maize",
      cropName: "Maize",
      revenue: 400,
      costs: 120.25,
      margin: 279.75,
      stockUsed: 30,
    },
  ],
  byAnimalType: [{ type: "Goat", costs: 20 }],
  unlinked: { revenue: 100, costs: 30.25 },
  sales: 3,
  expenses: 3,
};

const sum = (rows: Record<string, string>[], column: string) =>
  rows.reduce((total, row) => total + Number(row[column] || 0), 0);

describe("report CSV files", () => {
  it("lays the profit and loss out by section, each summing to the total row", () => {
    const rows = records(profitAndLossCsv(report));
    const section = (name: string) => rows.filter((row) => row.Section === name);
    const [total] = section("Total");
    expect(total).toMatchObject({
      Line: "2026-01-01 to 2026-02-28",
      Revenue: "500.00",
      Costs: "170.50",
      Margin: "329.50",
      Currency: "KES",
    });
    expect(sum(section("Month"), "Revenue")).toBeCloseTo(500);
    expect(sum(section("Month"), "Costs")).toBeCloseTo(170.5);
    expect(sum(section("Cost category"), "Costs")).toBeCloseTo(170.5);
    const lines = [...section("Cycle"), ...section("Animal type"), ...section("Not linked")];
    expect(sum(lines, "Revenue")).toBeCloseTo(500);
    expect(sum(lines, "Costs")).toBeCloseTo(170.5);
    // Stock used is information beside the totals, and text that looks like a formula stays text.
    expect(section("Cycle")[0]).toMatchObject({ Line: "'=Maize", "Stock Used": "30.00" });
    expect(section("Not linked")[0].Margin).toBe("69.75");
  });

  it("puts each total under its own column", () => {
    const ledger: SalesLedger = {
      currency: "GHS",
      totals: { count: 1, amount: 55, paid: 20, balance: 35 },
      rows: [
        {
          id: "s1",
          invoiceNumber: "INV-2026-0001",
          saleDate: "2026-03-01",
          dueDate: "2026-03-08",
          customerName: "Abena",
          product: "Shea Nuts",
          quantity: 0.1 + 0.2,
          unit: "bags",
          subtotal: 50,
          discount: 0,
          tax: 5,
          amount: 55,
          commission: 0,
          net: 55,
          paid: 20,
          balance: 35,
          paymentStatus: "partial",
          deliveryStatus: "pending",
          status: "active",
        },
      ],
    };
    const [sale, total] = records(salesLedgerCsv(ledger));
    expect(sale.Quantity).toBe("0.3");
    expect(total).toMatchObject({ "Invoice No": "Total", Amount: "55.00", Paid: "20.00" });
    expect(total).toMatchObject({ Balance: "35.00", Currency: "GHS" });

    const lots = records(
      harvestLotsCsv({
        currency: "GHS",
        rows: [
          {
            batchId: "b",
            batchNumber: "TOM-1",
            harvestDate: "2026-06-10",
            cycleId: "c",
            cycleName: "Tomatoes",
            cropName: "Tomatoes",
            quantity: 110,
            unit: "kg",
            qualityGrade: "good",
            stockItems: 1,
            sold: 13,
            salesCount: 2,
            customers: 2,
            revenue: 117,
          },
        ],
      }),
    );
    expect(lots[1]).toMatchObject({ Lot: "Total", Revenue: "117.00", Currency: "GHS" });

    const [start] = records(
      inputLogCsv([
        {
          date: "2026-03-01",
          cycleId: "c",
          cycleName: "Tomatoes",
          area: 2.5,
          areaUnit: "acres",
          recordId: null,
          recordType: "planting",
          product: "NPK",
          quantity: 2,
          unit: "bags",
          lot: "L-7",
          supplier: null,
          notes: null,
        },
      ]),
    );
    expect(start).toMatchObject({ Record: "Cycle start", Area: "2.5", Lot: "L-7", Supplier: "" });
  });
});
