// Crop types, cycles, their records, harvest batches, harvest processing and repackaging.
import { call, type ListPage, type Changes, type DbBoolean } from "./shared";
import type { InventoryRow } from "./stock";
import type { DeletedEntryRef } from "./safety";

export interface CropType {
  id: string;
  farm_id: string;
  name: string;
  variety: string | null;
  category: string | null;
  typical_growing_days: number | null;
  typical_yield_per_unit: number | null;
  yield_unit: string;
  area_unit: string;
  notes: string | null;
  /** 1 for crops picked again and again (tomatoes, peppers): a harvest leaves the cycle open. */
  harvested_several_times?: DbBoolean | null;
  created_at: string;
  updated_at: string;
}

/** A crop type dialog's values under the column names; numbers may still be typed text. */
export interface CropTypeForm {
  name: string;
  variety?: string | null;
  category?: string | null;
  typical_growing_days?: number | string | null;
  typical_yield_per_unit?: number | string | null;
  yield_unit: string;
  area_unit: string;
  notes?: string | null;
  harvested_several_times?: boolean;
}

/**
 * A crop cycle as screens pass it around. From listCropCycles: the display name in cycle_name
 * and name, the crop type's current variety, and growth_stage (the latest growth record's stage).
 */
export interface CropCycle {
  id: string;
  farm_id: string;
  crop_type_id?: string | null;
  cycle_name: string | null;
  name: string | null;
  variety: string | null;
  planting_date: string | null;
  expected_harvest_date: string | null;
  actual_harvest_date: string | null;
  area_planted: number | null;
  area_unit: string;
  status: string;
  yield_expected: number | null;
  yield_actual: number | null;
  yield_unit: string;
  notes: string | null;
  created_at: string;
  updated_at: string;
  growth_stage?: string | null;
}

/** getCropCyclesByFarm's rows: the crop type's name and variety, no link. */
export type CropCycleRow = Omit<CropCycle, "crop_type_id" | "growth_stage">;

export interface StartCycleForm {
  cycle_name: string;
  planting_date: string;
  expected_harvest_date?: string | null;
  area_planted?: number | string | null;
  area_unit: string;
  yield_expected?: number | string | null;
  yield_unit: string;
  notes?: string | null;
}

export interface CropUsage {
  itemId: string;
  quantityUsed: number | string;
  notes?: string | null;
}

/** The stock fields a cycle start shows for its usage list. */
export type InventoryUsageRow = InventoryRow;

export interface EditCycleForm {
  cycle_name: string;
  status?: string;
  planting_date?: string | null;
  expected_harvest_date?: string | null;
  area_planted?: number | string | null;
  area_unit: string;
  yield_expected?: number | string | null;
  yield_unit: string;
  notes?: string | null;
}

/** The measurement system and currency a crop record is entered in. */
export interface RecordSettings {
  measurement_unit: string;
  currency: string;
}

/** A crop record's form values: numbers and option values or text, in first-entry order. */
export type RecordData = Record<string, string | number>;

/** Stock a record drew, at the cost of the day it was used (null when the item had none). */
export interface RecordStockUse {
  item_id: string;
  product_name: string;
  quantity: number;
  unit: string | null;
  total_cost: number | null;
}

/** One movement of stock a cycle used, at its start or in a record. */
export interface CycleStockUse {
  movement_id: string;
  item_id: string;
  product_name: string;
  unit: string | null;
  quantity: number;
  cost_per_unit: number | null;
  total_cost: number | null;
  reason: string;
  reference_type: "crop_cycle" | "crop_record";
  reference_id: string;
  used_at: string;
}

export interface CropRecord {
  id: string;
  crop_cycle_id: string;
  farm_id: string;
  record_type: string;
  record_date: string;
  data: RecordData;
  notes: string | null;
  created_at: string;
  updated_at: string;
  stock_used?: RecordStockUse[];
}

/** What the harvest step hands to processing. */
export interface HarvestData {
  quantity: number;
  unit: string;
  quality_grade: string | null;
  harvest_date: string;
  notes: string | null;
}

export interface HarvestBatch {
  id: string;
  crop_cycle_id: string;
  batch_number: string;
  harvest_date: string;
  quantity: number;
  unit: string;
  quality_grade: string | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
}

/** A repackaging run as the process dialog sends it; the batch and originals may be left out. */
export interface RepackagingInput {
  harvest_batch_id?: string;
  original_quantity?: number;
  original_unit?: string;
  package_size: number;
  package_unit: string;
  packaging_type: string;
  repackaging_date?: string;
  packaging_material?: string | null;
  packaging_cost_per_unit?: number;
  labor_hours?: number;
  labor_cost?: number;
  repackaging_location?: string | null;
  quality_control_notes?: string | null;
  waste_quantity?: number;
}

export interface RepackagingRow {
  id: string;
  harvest_batch_id: string;
  farm_id: string;
  original_quantity: number;
  original_unit: string;
  package_size: number;
  package_unit: string;
  total_packages: number;
  packages_per_original_unit: number;
  packaging_type: string;
  packaging_material: string | null;
  packaging_cost_per_unit: number;
  total_packaging_cost: number;
  labor_hours: number;
  labor_cost: number;
  repackaging_location: string | null;
  quality_control_notes: string | null;
  waste_quantity: number;
  waste_percentage: number;
  repackaging_date: string;
  created_at: string;
  updated_at: string;
}

/** The stock fields of an item made from a harvest. */
export interface HarvestStockItem {
  id: string;
  farm_id: string;
  crop_cycle_id: string | null;
  harvest_batch_id: string | null;
  product_name: string;
  quantity: number;
  unit: string;
  status: string;
  classification: string | null;
  batch_lot_number: string | null;
  expiry_date: string | null;
  sales_channels: string | null;
}

/** How a harvest is taken into stock (the arguments after the farm and the batch). */
export interface HarvestStockSettings {
  productName: string;
  classification: string;
  salesChannels: string[];
  unitCost: number;
  location?: string | null;
  shelfLifeDays?: number | null;
  minStockLevel?: number | null;
  reorderPoint?: number | null;
  notes?: string | null;
  repackaging?: RepackagingInput | null;
}

export interface ProcessedHarvest {
  batch: HarvestBatch;
  inventoryItem: HarvestStockItem;
  repackaging: RepackagingRow | null;
}

/** The records table's filter (contained in the raw record type, any case) and date order. */
export interface CropRecordsQuery {
  search?: string;
  dateOrder?: "asc" | "desc";
}

/** `records` counts every record of the cycle, whatever the filter. */
export interface CropRecordsSummary {
  records: number;
}

/** What deleting a crop cycle takes (records, batches and their runs) and keeps (sales, stock). */
export interface CropCycleLinks {
  records: number;
  batches: number;
  repackaging: number;
  processing: number;
  sales: number;
  stock: number;
}

export const cropOperations = {
  listCropTypes: (farmId: string) => call<CropType[]>("listCropTypes", { farmId }),
  getCropType: (cropTypeId: string) => call<CropType | null>("getCropType", { cropTypeId }),
  createCropType: (farmId: string, form: CropTypeForm) =>
    call<CropType>("createCropType", { farmId, form }),
  updateCropType: (cropTypeId: string, form: CropTypeForm) =>
    call<CropType>("updateCropType", { cropTypeId, form }),
  getCropCyclesByFarm: (farmId: string) => call<CropCycleRow[]>("getCropCyclesByFarm", { farmId }),
  listCropCycles: (farmId: string) => call<CropCycle[]>("listCropCycles", { farmId }),
  getCropCycle: (cycleId: string) => call<CropCycle | null>("getCropCycle", { cycleId }),
  startCropCycle: (cropType: CropType, farmId: string, form: StartCycleForm, usages: CropUsage[]) =>
    call<CropCycle>("startCropCycle", { cropType, farmId, form, usages }),
  updateCropCycle: (cycle: CropCycle, form: EditCycleForm) =>
    call<CropCycle>("updateCropCycle", { cycle, form }),
  deleteCropCycle: (cycleId: string) => call<DeletedEntryRef>("deleteCropCycle", { cycleId }),
  loadRecordSettings: (farmId: string | null) =>
    call<RecordSettings>("loadRecordSettings", { farmId }),
  // The data goes as JSON text: the call channel does not keep an object's key order.
  createCropRecord: (
    cycle: CropCycle,
    recordType: string,
    recordDate: string,
    data: RecordData,
    notes: string | null,
    usages?: CropUsage[],
  ) =>
    call<CropRecord>("createCropRecord", {
      cycle,
      recordType,
      recordDate,
      data: JSON.stringify(data),
      notes,
      usages,
    }),
  listCycleStockUsage: (cycleId: string) =>
    call<CycleStockUse[]>("listCycleStockUsage", { cycleId }),
  listCropRecords: (cycleId: string) => call<CropRecord[]>("listCropRecords", { cycleId }),
  /** `unit` absent: the cycle's yield unit; another unit of its kind is converted into it. */
  harvestCropCycle: (
    cycleId: string,
    harvestDate: string,
    actualYield: number,
    unit?: string,
    lastPicking?: boolean,
  ) =>
    call<CropCycle>("harvestCropCycle", { cycleId, harvestDate, actualYield, unit, lastPicking }),
  nextBatchNumber: (cycle: CropCycle, harvestDate: string) =>
    call<string>("nextBatchNumber", { cycle, harvestDate }),
  lookupCropTypeName: (cropTypeId: string) =>
    call<string | null>("lookupCropTypeName", { cropTypeId }),
  createHarvestBatch: (cycleId: string, batchNumber: string, harvest: HarvestData) =>
    call<string>("createHarvestBatch", { cycleId, batchNumber, harvest }),
  countLinkedStock: (cycleId: string) => call<number>("countLinkedStock", { cycleId }),
  countCropCycleLinks: (cycleId: string) =>
    call<CropCycleLinks>("countCropCycleLinks", { cycleId }),
  createRepackagingRecord: (farmId: string, repackaging: RepackagingInput) =>
    call<RepackagingRow>("createRepackagingRecord", { farmId, repackaging }),
  getRepackagingByHarvestBatch: (harvestBatchId: string) =>
    call<RepackagingRow[]>("getRepackagingByHarvestBatch", { harvestBatchId }),
  getRepackagingByFarm: (farmId: string) =>
    call<RepackagingRow[]>("getRepackagingByFarm", { farmId }),
  updateRepackagingRecord: (repackagingId: string, changes: Changes<RepackagingRow>) =>
    call<null>("updateRepackagingRecord", { repackagingId, changes }),
  createInventoryItemWithRepackaging: (
    farmId: string,
    harvestBatchId: string,
    settings: HarvestStockSettings,
  ) =>
    call<Omit<ProcessedHarvest, "batch">>("createInventoryItemWithRepackaging", {
      farmId,
      harvestBatchId,
      ...settings,
    }),
  processHarvest: (
    farmId: string,
    cycle: CropCycle,
    harvest: HarvestData,
    settings: HarvestStockSettings,
  ) => call<ProcessedHarvest>("processHarvest", { farmId, cycle, harvest, ...settings }),
  /** Ids of the farm's harvested cycles that no stock item is linked to yet, newest first. */
  getUnprocessedHarvestCycles: (farmId: string) =>
    call<string[]>("getUnprocessedHarvestCycles", { farmId }),
  listCropRecordsPage: (
    cycleId: string,
    query: CropRecordsQuery,
    offset?: number,
    limit?: number,
  ) =>
    call<ListPage<CropRecord, CropRecordsSummary>>("listCropRecordsPage", {
      cycleId,
      search: query.search,
      dateOrder: query.dateOrder,
      offset,
      limit,
    }),
};
