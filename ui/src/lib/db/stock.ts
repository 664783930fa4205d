// Stock items, their movements, and processing runs.
import { call, type ListPage, type Changes } from "./shared";
import type { DeletedEntryRef } from "./safety";

export interface InventoryRow {
  id: string;
  farm_id: string;
  crop_cycle_id: string | null;
  product_name: string;
  product_type: string;
  category: string | null;
  quantity: number;
  unit: string;
  status: string;
  quality_grade: string | null;
  packaging_type: string | null;
  unit_cost: number | null;
  total_value: number | null;
  location: string | null;
  supplier: string | null;
  purchase_date: string | null;
  expiry_date: string | null;
  batch_lot_number: string | null;
  min_stock_level: number | null;
  max_stock_level: number | null;
  reorder_point: number;
  reorder_quantity: number;
  auto_reorder: number;
  processing_id: string | null;
  sale_id: string | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
  [column: string]: unknown;
}

export interface NewInventoryItem {
  product_name: string;
  product_type: string;
  quantity: number;
  unit: string;
  category?: string;
  quality_grade?: string;
  packaging_type?: string;
  unit_cost?: number;
  location?: string;
  supplier?: string;
  purchase_date?: string;
  expiry_date?: string;
  batch_lot_number?: string;
  min_stock_level?: number;
  max_stock_level?: number;
  reorder_point?: number;
  reorder_quantity?: number;
  auto_reorder?: boolean;
  notes?: string;
}

export interface InventoryMovementRow {
  id: string;
  inventory_id: string;
  farm_id: string;
  movement_type: string;
  quantity_change: number;
  previous_quantity: number;
  new_quantity: number;
  reference_type: string | null;
  reference_id: string | null;
  reason: string;
  movement_date: string;
  recorded_by: string | null;
  created_at: string;
  [column: string]: unknown;
}

/** A processing run (the "processing" table). */
export interface ProcessingRow {
  id: string;
  crop_cycle_id: string;
  farm_id: string;
  quantity: number;
  processing_type: string;
  processing_method: string;
  expected_output_quantity: number | null;
  actual_output_quantity: number | null;
  output_unit: string;
  processing_start_date: string;
  estimated_completion_date: string | null;
  actual_completion_date: string | null;
  processing_location: string;
  processor_name: string | null;
  processing_cost: number;
  currency: string;
  quality_requirements: string;
  status: string;
  yield_percentage: number | null;
  waste_quantity: number;
  waste_reason: string | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
}

export interface NewProcessingRun {
  crop_cycle_id: string;
  quantity: number;
  processing_type: string;
  processing_method: string;
  output_unit: string;
  processing_start_date: string;
  processing_location: string;
  expected_output_quantity?: number | null;
  estimated_completion_date?: string | null;
  processor_name?: string | null;
  processing_cost?: number | null;
  currency?: string | null;
  quality_requirements?: string | null;
  notes?: string | null;
}

/** The item page shows no figure over its movements beyond their count. */
export type MovementsSummary = Record<string, never>;

/** The inventory screen's query: its search text and filters as the screen holds them. */
export interface InventoryQuery {
  search: string;
  /** "all" or a category, compared without regard to case. */
  category: string;
  /** "all" or a stored status. */
  status: string;
}

/** An item in the stock alerts card. */
export type StockAlertItem = Pick<
  InventoryRow,
  "id" | "product_name" | "status" | "quantity" | "unit"
>;

/** The inventory screen's cards and alerts, over every item of the farm. */
export interface InventorySummary {
  totalItems: number;
  totalValue: number;
  lowStock: number;
  categories: number;
  /** Items low or out of stock, and the first three of them in list order. */
  attention: number;
  alerts: StockAlertItem[];
}

export const stockOperations = {
  createInventoryItem: (farmId: string, item: NewInventoryItem) =>
    call<InventoryRow>("createInventoryItem", { farmId, item }),
  getInventoryItem: (itemId: string) => call<InventoryRow | null>("getInventoryItem", { itemId }),
  getInventoryByFarm: (farmId: string) => call<InventoryRow[]>("getInventoryByFarm", { farmId }),
  updateInventoryQuantity: (
    itemId: string,
    quantityChange: number,
    reason: string,
    recordedBy?: string | null,
    movementType?: string | null,
  ) =>
    call<null>("updateInventoryQuantity", {
      itemId,
      quantityChange,
      reason,
      recordedBy,
      movementType,
    }),
  getInventoryMovements: (itemId: string) =>
    call<InventoryMovementRow[]>("getInventoryMovements", { itemId }),
  getLowStockItems: (farmId: string) => call<InventoryRow[]>("getLowStockItems", { farmId }),
  getInventoryByCategory: (farmId: string, category: string) =>
    call<InventoryRow[]>("getInventoryByCategory", { farmId, category }),
  getInventoryByType: (farmId: string, productType: string) =>
    call<InventoryRow[]>("getInventoryByType", { farmId, productType }),
  updateInventoryItem: (itemId: string, changes: Changes<InventoryRow>) =>
    call<null>("updateInventoryItem", { itemId, changes }),
  deleteInventoryItem: (itemId: string) => call<DeletedEntryRef>("deleteInventoryItem", { itemId }),
  countInventoryItemLinks: (itemId: string) =>
    call<{ movements: number; sales: number }>("countInventoryItemLinks", { itemId }),
  receiveInventoryStock: (
    itemId: string,
    quantity: number,
    unitCost: number | null,
    supplier: string | null,
    reason: string,
  ) => call<null>("receiveInventoryStock", { itemId, quantity, unitCost, supplier, reason }),
  recordInventoryLoss: (itemId: string, quantityLost: number, lossType: string, reason: string) =>
    call<InventoryRow>("recordInventoryLoss", { itemId, quantityLost, lossType, reason }),
  createProcessingRecord: (farmId: string, run: NewProcessingRun) =>
    call<ProcessingRow>("createProcessingRecord", { farmId, run }),
  updateProcessingStatus: (
    processingId: string,
    status: string,
    actualOutputQuantity?: number | null,
  ) => call<null>("updateProcessingStatus", { processingId, status, actualOutputQuantity }),
  getProcessingByFarm: (farmId: string) => call<ProcessingRow[]>("getProcessingByFarm", { farmId }),
  listInventoryPage: (farmId: string, query: InventoryQuery, offset?: number, limit?: number) =>
    call<ListPage<InventoryRow, InventorySummary>>("listInventoryPage", {
      farmId,
      ...query,
      offset,
      limit,
    }),
  listInventoryMovementsPage: (inventoryId: string, offset?: number, limit?: number) =>
    call<ListPage<InventoryMovementRow, MovementsSummary>>("listInventoryMovementsPage", {
      inventoryId,
      offset,
      limit,
    }),
};
