// The arithmetic of the stock screens: filters, figures and the stock bar. Pure, so the list can
// be recounted on every key without going back to the database.
import type { InventoryRow } from "@/lib/db";

export type StockStatus = "in_stock" | "low_stock" | "out_of_stock";

/** The status a quantity gets when it changes: the same rule the host applies. */
export function statusAfterChange(quantity: number, minStockLevel: number): StockStatus {
  if (quantity === 0) return "out_of_stock";
  if (quantity <= minStockLevel) return "low_stock";
  return "in_stock";
}

export const STATUS_WORDS: Record<StockStatus, string> = {
  in_stock: "In Stock",
  low_stock: "Low Stock",
  out_of_stock: "Out of Stock",
};

export function isLowOrOut(item: Pick<InventoryRow, "status">): boolean {
  return item.status === "low_stock" || item.status === "out_of_stock";
}

export interface InventoryFilter {
  search: string;
  /** "all" or a category value, compared without regard to case. */
  category: string;
  /** "all" or a stored status. */
  status: string;
}

export function isFiltering(filter: InventoryFilter): boolean {
  return filter.search !== "" || filter.category !== "all" || filter.status !== "all";
}

export function filterItems(items: InventoryRow[], filter: InventoryFilter): InventoryRow[] {
  const needle = filter.search.toLowerCase();
  const category = filter.category.toLowerCase();
  return items.filter((item) => {
    const matchesSearch =
      needle === "" ||
      [item.product_name, item.supplier, item.location].some((text) =>
        (text ?? "").toLowerCase().includes(needle),
      );
    const matchesCategory =
      filter.category === "all" || (item.category ?? "").toLowerCase() === category;
    const matchesStatus = filter.status === "all" || item.status === filter.status;
    return matchesSearch && matchesCategory && matchesStatus;
  });
}

export interface InventoryStats {
  totalItems: number;
  totalValue: number;
  lowStock: number;
  categories: number;
}

/** Over all the farm's items; an empty category counts as one value. */
export function inventoryStats(items: InventoryRow[]): InventoryStats {
  return {
    totalItems: items.length,
    totalValue: items.reduce((sum, item) => sum + (item.total_value ?? 0), 0),
    lowStock: items.filter(isLowOrOut).length,
    categories: new Set(items.map((item) => item.category ?? "")).size,
  };
}

export type StockTone = "red" | "yellow" | "green";

export interface StockBar {
  /** Percent of the track, at least 5 so an empty item still shows. */
  width: number;
  tone: StockTone;
}

export function stockBar(quantity: number, minStockLevel: number, maxStockLevel: number): StockBar {
  const ratio = maxStockLevel > 0 ? (quantity / maxStockLevel) * 100 : 100;
  return {
    width: Math.min(100, Math.max(5, ratio)),
    tone: quantity === 0 ? "red" : quantity <= minStockLevel ? "yellow" : "green",
  };
}

/** A typed number field: absent when empty or unreadable. */
export function readNumber(text: string): number | undefined {
  if (text.trim() === "") return undefined;
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : undefined;
}
