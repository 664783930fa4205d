import { describe, expect, it } from "vitest";
import type { InventoryRow } from "@/lib/db";
import { filterItems, inventoryStats, statusAfterChange, stockBar } from "./stock-rules";

const item = (fields: Partial<InventoryRow>): InventoryRow =>
  ({
    product_name: "Item",
    category: null,
    status: "in_stock",
    supplier: null,
    location: null,
    total_value: 0,
    ...fields,
  }) as InventoryRow;

describe("stock rules", () => {
  it("derives the status from the changed quantity", () => {
    expect(
      [
        [0, 0],
        [0, 5],
        [5, 5],
        [5.0001, 5],
        [1e-17, 1],
      ].map(([quantity, min]) => statusAfterChange(quantity!, min!)),
    ).toEqual(["out_of_stock", "out_of_stock", "low_stock", "in_stock", "low_stock"]);
  });

  it("draws the bar at least 5 percent wide, full without a maximum", () => {
    expect(stockBar(0, 2, 100)).toEqual({ width: 5, tone: "red" });
    expect(stockBar(7, 0, 0)).toEqual({ width: 100, tone: "green" });
    expect(stockBar(2, 2, 10)).toEqual({ width: 20, tone: "yellow" });
    expect(stockBar(30, 2, 10)).toEqual({ width: 100, tone: "green" });
  });

  it("filters by text, category ignoring case, and status", () => {
    const items = [
      item({ product_name: "Maize seed", category: "seeds", supplier: "Agro" }),
      item({
        product_name: "Urea",
        category: "fertilizer",
        location: "Shed B",
        status: "low_stock",
      }),
      item({ product_name: "Hoe", category: "Seeds", status: "out_of_stock" }),
    ];
    const names = (filter: Parameters<typeof filterItems>[1]) =>
      filterItems(items, filter).map((entry) => entry.product_name);
    expect(names({ search: "", category: "seeds", status: "all" })).toEqual(["Maize seed", "Hoe"]);
    expect(names({ search: "shed b", category: "all", status: "all" })).toEqual(["Urea"]);
    expect(names({ search: "agro", category: "all", status: "all" })).toEqual(["Maize seed"]);
    expect(names({ search: "", category: "seeds", status: "out_of_stock" })).toEqual(["Hoe"]);
  });

  it("counts over every item, low and out together, empty category as one value", () => {
    const stats = inventoryStats([
      item({ total_value: 10.5, status: "low_stock" }),
      item({ total_value: 2, status: "out_of_stock", category: "seeds" }),
      item({ total_value: null, status: "expired" }),
    ]);
    expect(stats).toEqual({ totalItems: 3, totalValue: 12.5, lowStock: 2, categories: 2 });
  });
});
