// The header search and the batch and sale traces.
import { call } from "./shared";
import type { HarvestBatch, RepackagingRow } from "./crops";

export type SearchKind =
  | "stock"
  | "batch"
  | "cycle"
  | "crop_type"
  | "sale"
  | "worker"
  | "task"
  | "animal"
  | "equipment"
  | "expense";

/** One record found by the header search, with the screen it opens. */
export interface SearchHit {
  kind: SearchKind;
  id: string;
  title: string;
  detail: string;
  route: string;
}

export interface SearchGroup {
  kind: SearchKind;
  label: string;
  hits: SearchHit[];
}

export interface SearchResult {
  /** The query as searched: spaces tidied, cut to 100 characters. */
  query: string;
  groups: SearchGroup[];
}

export interface TraceMovement {
  id: string;
  movement_type: string;
  quantity_change: number;
  previous_quantity: number;
  new_quantity: number;
  reference_type: string | null;
  reference_id: string | null;
  reason: string;
  movement_date: string;
  created_at: string;
}

export interface TraceSale {
  id: string;
  farm_id: string;
  invoice_number: string;
  customer_name: string;
  customer_contact: string | null;
  sale_date: string;
  quantity: number;
  unit: string;
  unit_price: number;
  /** What the sales screen shows as the sale's amount. */
  amount: number;
  currency: string;
  payment_status: string;
  delivery_status: string;
  inventory_id: string | null;
  crop_cycle_id: string | null;
}

export interface TraceItem {
  id: string;
  farm_id: string;
  product_name: string;
  quantity: number;
  unit: string;
  status: string;
  batch_lot_number: string | null;
  is_repackaged: number;
  location: string | null;
  created_at: string;
  /** Oldest first. */
  movements: TraceMovement[];
  /** Oldest first. */
  sales: TraceSale[];
}

export interface TraceCycle {
  id: string;
  farm_id: string;
  crop_type_id: string;
  display_name: string;
  name: string | null;
  variety: string | null;
  status: string;
  planting_date: string | null;
  expected_harvest_date: string | null;
  actual_harvest_date: string | null;
  area_planted: number | null;
  area_unit: string;
  yield_expected: number | null;
  yield_actual: number | null;
  yield_unit: string;
}

export interface TraceTotals {
  harvested: number;
  harvestUnit: string;
  /** The rest in the stock items' unit. */
  packaged: number;
  received: number;
  sold: number;
  lost: number;
  otherOut: number;
  inStock: number;
  unit: string;
}

/** A harvest batch from field to customers. */
export interface BatchTrace {
  batch: Omit<HarvestBatch, "updated_at">;
  cycle: TraceCycle | null;
  cropType: { id: string; name: string; variety: string | null; category: string | null } | null;
  records: {
    total: number;
    firstDate: string | null;
    lastDate: string | null;
    types: { record_type: string; count: number; first_date: string; last_date: string }[];
  };
  repackaging: RepackagingRow[];
  items: TraceItem[];
  totals: TraceTotals;
  reconciled: boolean;
  warnings: string[];
}

/** A sale and, when its stock came from a harvest batch, that batch's trace. */
export interface SaleTrace {
  sale: TraceSale & { product_name: string | null };
  item: { id: string; product_name: string; unit: string; harvest_batch_id: string | null } | null;
  trace: BatchTrace | null;
  /** The sale's crop cycle when there is no batch to trace. */
  cycle: TraceCycle | null;
  /** The stock came from a harvest whose crop cycle was deleted since. */
  cycleDeleted: boolean;
}

export interface CycleBatch extends Omit<HarvestBatch, "updated_at"> {
  /** Stock items made from the batch. */
  stock_items: number;
}

export const findOperations = {
  searchFarm: (farmId: string, query: string, limit?: number) =>
    call<SearchResult>("searchFarm", { farmId, query, limit }),
  traceBatch: (batchId: string) => call<BatchTrace>("traceBatch", { batchId }),
  traceSale: (saleId: string) => call<SaleTrace>("traceSale", { saleId }),
  listCycleBatches: (cycleId: string) => call<CycleBatch[]>("listCycleBatches", { cycleId }),
};
