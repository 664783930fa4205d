import { describe, expect, it } from "vitest";
import type { BatchTrace, TraceTotals } from "@/lib/db";
import {
  balanceText,
  lotSales,
  pdfBaseName,
  recordsText,
  saleMoney,
  statusLabel,
  totalFigures,
} from "./trace-logic";

const totals: TraceTotals = {
  harvested: 110,
  harvestUnit: "kg",
  packaged: 22,
  received: 0,
  sold: 13,
  lost: 2,
  otherOut: 0,
  inStock: 7,
  unit: "packages",
};

describe("lot trace figures", () => {
  it("shows the five figures, and additions or other use only when there were some", () => {
    expect(totalFigures(totals).map((figure) => `${figure.label} ${figure.value}`)).toEqual([
      "Harvested 110 kg",
      "Packaged 22 packages",
      "Sold 13 packages",
      "Lost 2 packages",
      "In Stock 7 packages",
    ]);
    expect(totalFigures({ ...totals, received: 3, otherOut: 1.25 }).map((f) => f.label)).toEqual([
      "Harvested",
      "Packaged",
      "Received",
      "Sold",
      "Lost",
      "Other use",
      "In Stock",
    ]);
  });

  it("writes the balance as a sum", () => {
    expect(balanceText(totals)).toBe("22 packaged − 13 sold − 2 lost = 7 packages in stock");
    expect(balanceText({ ...totals, received: 3, otherOut: 0.5, inStock: 9.5 })).toBe(
      "22 packaged + 3 received − 13 sold − 2 lost − 0.5 other use = 9.5 packages in stock",
    );
  });

  it("lists every item's sales together, oldest first", () => {
    const sale = (id: string, date: string) => ({ id, sale_date: date }) as never;
    const trace = {
      items: [
        { product_name: "Bags", sales: [sale("a", "2025-06-14")] },
        { product_name: "Loose", sales: [sale("b", "2025-06-12"), sale("c", "2025-06-20")] },
      ],
    } as unknown as BatchTrace;
    expect(lotSales(trace).map((s) => `${s.id} ${s.product_name}`)).toEqual([
      "b Loose",
      "a Bags",
      "c Loose",
    ]);
  });

  it("sums up the field records in one line", () => {
    expect(recordsText({ total: 0, firstDate: null, lastDate: null, types: [] })).toBe(
      "No field records",
    );
    expect(
      recordsText({
        total: 3,
        firstDate: "2025-04-01",
        lastDate: "2025-05-01",
        types: [
          { record_type: "irrigation", count: 2, first_date: "", last_date: "" },
          { record_type: "pest_control", count: 1, first_date: "", last_date: "" },
        ],
      }),
    ).toBe("3 field records: irrigation (2), pest control (1), from Apr 1, 2025 to May 1, 2025");
  });

  it("shows money and statuses as the sales screens do", () => {
    expect(saleMoney(1234.5, "GHS")).toBe("GHS 1,234.50");
    expect(saleMoney(72, "")).toBe("GHS 72.00");
    expect(statusLabel("in_transit")).toBe("In Transit");
    expect(statusLabel("paid")).toBe("Paid");
  });

  it("makes file names the PDF export accepts", () => {
    expect(pdfBaseName("Lot TOM-20250610-001")).toBe("Lot TOM-20250610-001");
    expect(pdfBaseName("Lot éPI/20250102:001")).toBe("Lot _PI_20250102_001");
    expect(pdfBaseName("...")).toBe("Lot report");
  });
});
