// The interface's DatabaseService: every operation runs inside the host as
// "plugin:data|<name>"; this object only names them and types their results.
import { invoke, type IpcArgs } from "./ipc";

/** 1/0 as stored; records being written may still carry true/false. */
export type DbBoolean = number | boolean;

export interface UserRow {
  id: string;
  email: string;
  full_name: string;
  language_pref: string;
  token: string | null;
  password_hash: string | null;
  created_at: string;
  updated_at: string;
}

export type FarmType = "crop" | "livestock";
export type PermissionType = "OWNER" | "MANAGER" | "WORKER" | "VIEWER";

export interface FarmRow {
  id: string;
  name: string;
  location: string | null;
  description: string | null;
  farm_type: string;
  owner_id: string;
  created_at: string;
  updated_at: string;
}

export interface FarmWithPermissionRow {
  id: string;
  name: string;
  location: string | null;
  description: string | null;
  farm_type: string | null;
  created_at: string;
  updated_at: string;
  permission_id: string;
  permission_type: string;
  granted_at: string;
  is_active: number;
}

export interface FarmPermissionRecord {
  id: string;
  farm_id: string;
  user_id: string;
  permission_type: string;
  granted_at: string;
  is_active: DbBoolean;
}

export interface FarmSettings {
  id: string;
  farm_id: string;
  currency: string;
  measurement_unit: string;
  timezone: string;
  language: string;
  fiscal_year_start: string;
  task_reminders: DbBoolean;
  weather_alerts: DbBoolean;
  inventory_thresholds: DbBoolean;
  equipment_maintenance: DbBoolean;
  financial_alerts: DbBoolean;
  harvest_reminders: DbBoolean;
  working_hours_start: string;
  working_hours_end: string;
  break_duration: number;
  overtime_rate: number;
  budget_categories: string;
  tax_rate: number;
  payment_terms: number;
  planting_schedule: string | null;
  irrigation_mode: string | null;
  feeding_schedule: string | null;
  breeding_program: string | null;
  created_at: string;
  updated_at: string;
}

export interface UserProfile {
  id: string;
  user_id: string;
  full_name: string | null;
  language_pref: string;
  timezone: string;
  theme: string;
  email_notifications: DbBoolean;
  push_notifications: DbBoolean;
  task_reminders: DbBoolean;
  maintenance_alerts: DbBoolean;
  low_stock_alerts: DbBoolean;
  expense_alerts: DbBoolean;
  share_usage_data: DbBoolean;
  analytics: DbBoolean;
  crash_reports: DbBoolean;
  auto_save_interval: number;
  cache_size: number;
  interface_density: string;
  font_size: string;
  created_at: string;
  updated_at: string;
  measurement_unit?: string | null;
}

export type TaskStatus = "pending" | "in_progress" | "completed";

export interface TaskRow {
  id: string;
  farm_id: string;
  title: string;
  description: string | null;
  status: string;
  priority: string;
  assigned_to: string | null;
  due_date: string | null;
  created_date: string;
  estimated_hours: number;
  category: string | null;
  created_at: string;
  updated_at: string;
}

export interface NewTask {
  title: string;
  description?: string | null;
  status?: string;
  priority?: string;
  assigned_to?: string | null;
  due_date?: string | null;
  created_date?: string;
  estimated_hours?: number | string;
  category?: string | null;
}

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

/** The stock fields a cycle start shows for its usage list (a subset of the inventory row). */
export interface InventoryUsageRow {
  id: string;
  farm_id: string;
  product_name: string;
  product_type: string;
  category: string | null;
  quantity: number;
  unit: string;
}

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

/** A partial record for the generic update operations. */
export type Changes<T> = { [K in keyof T]?: T[K] | null };

function call<T>(name: string, args: IpcArgs = {}): Promise<T> {
  return invoke<T>(`plugin:data|${name}`, args);
}

export class DatabaseService {
  // Accounts
  hashPassword = (password: string) => call<string>("hashPassword", { password });
  saveUser = (user: UserRow) => call<null>("saveUser", { user });
  getUserByEmail = (email: string) => call<UserRow | null>("getUserByEmail", { email });
  getCurrentUser = () => call<UserRow | null>("getCurrentUser");
  clearUserTokens = () => call<null>("clearUserTokens");
  saveUserWithPassword = (user: UserRow, password: string) =>
    call<null>("saveUserWithPassword", { user, password });
  updateUserAuth = (email: string, token: string, passwordHash?: string | null) =>
    call<null>("updateUserAuth", { email, token, passwordHash });
  createUserIfNotExists = (user: UserRow, password?: string | null) =>
    call<null>("createUserIfNotExists", { user, password });
  verifyUserCredentials = (email: string, password: string) =>
    call<boolean>("verifyUserCredentials", { email, password });
  createLocalUser = (email: string, password: string, fullName: string) =>
    call<UserRow>("createLocalUser", { email, password, fullName });
  setUserSessionToken = (userId: string) => call<string>("setUserSessionToken", { userId });
  changeUserPassword = (userId: string, currentPassword: string, newPassword: string) =>
    call<null>("changeUserPassword", { userId, currentPassword, newPassword });

  // Farms and permissions
  saveFarm = (farm: FarmRow) => call<null>("saveFarm", { farm });
  getFarmsForUser = (userId: string) =>
    call<FarmWithPermissionRow[]>("getFarmsForUser", { userId });
  createFarm = (
    userId: string,
    name: string,
    location?: string | null,
    description?: string | null,
    farmType?: FarmType | string,
  ) => call<FarmRow>("createFarm", { userId, name, location, description, farmType });
  updateFarm = (
    userId: string,
    farmId: string,
    name: string,
    location?: string | null,
    description?: string | null,
  ) => call<null>("updateFarm", { userId, farmId, name, location, description });
  saveFarmPermission = (permission: FarmPermissionRecord) =>
    call<null>("saveFarmPermission", { permission });

  // Farm settings and profiles
  getFarmSettings = (farmId: string) => call<FarmSettings | null>("getFarmSettings", { farmId });
  saveFarmSettings = (settings: FarmSettings) => call<null>("saveFarmSettings", { settings });
  createFarmSettings = (farmId: string) => call<FarmSettings>("createFarmSettings", { farmId });
  getOrCreateFarmSettings = (farmId: string) =>
    call<FarmSettings>("getOrCreateFarmSettings", { farmId });
  updateFarmSettings = (userId: string, farmId: string, changes: Changes<FarmSettings>) =>
    call<null>("updateFarmSettings", { userId, farmId, changes });
  getUserProfile = (userId: string) => call<UserProfile | null>("getUserProfile", { userId });
  saveUserProfile = (profile: UserProfile) => call<null>("saveUserProfile", { profile });
  createUserProfile = (userId: string, fullName: string) =>
    call<UserProfile>("createUserProfile", { userId, fullName });
  getOrCreateUserProfile = (userId: string, fullName: string) =>
    call<UserProfile>("getOrCreateUserProfile", { userId, fullName });

  // Tasks
  getTasksByFarm = (farmId: string) => call<TaskRow[]>("getTasksByFarm", { farmId });
  createTask = (farmId: string, task: NewTask) => call<TaskRow>("createTask", { farmId, task });
  updateTask = (taskId: string, changes: Changes<TaskRow>) =>
    call<null>("updateTask", { taskId, changes });
  deleteTask = (taskId: string) => call<null>("deleteTask", { taskId });
  // Crop types and cycles
  listCropTypes = (farmId: string) => call<CropType[]>("listCropTypes", { farmId });
  getCropType = (cropTypeId: string) => call<CropType | null>("getCropType", { cropTypeId });
  createCropType = (farmId: string, form: CropTypeForm) =>
    call<CropType>("createCropType", { farmId, form });
  updateCropType = (cropTypeId: string, form: CropTypeForm) =>
    call<CropType>("updateCropType", { cropTypeId, form });
  getCropCyclesByFarm = (farmId: string) => call<CropCycleRow[]>("getCropCyclesByFarm", { farmId });
  listCropCycles = (farmId: string) => call<CropCycle[]>("listCropCycles", { farmId });
  getCropCycle = (cycleId: string) => call<CropCycle | null>("getCropCycle", { cycleId });
  startCropCycle = (
    cropType: CropType,
    farmId: string,
    form: StartCycleForm,
    usages: CropUsage[],
  ) => call<CropCycle>("startCropCycle", { cropType, farmId, form, usages });
  updateCropCycle = (cycle: CropCycle, form: EditCycleForm) =>
    call<CropCycle>("updateCropCycle", { cycle, form });
  deleteCropCycle = (cycleId: string) => call<null>("deleteCropCycle", { cycleId });
  getInventoryByFarm = (farmId: string) =>
    call<InventoryUsageRow[]>("getInventoryByFarm", { farmId });
  // Crop records, harvests and processing into stock
  loadRecordSettings = (farmId: string | null) =>
    call<RecordSettings>("loadRecordSettings", { farmId });
  // The data goes as JSON text: the call channel does not keep an object's key order.
  createCropRecord = (
    cycle: CropCycle,
    recordType: string,
    recordDate: string,
    data: RecordData,
    notes: string | null,
  ) =>
    call<CropRecord>("createCropRecord", {
      cycle,
      recordType,
      recordDate,
      data: JSON.stringify(data),
      notes,
    });
  listCropRecords = (cycleId: string) => call<CropRecord[]>("listCropRecords", { cycleId });
  harvestCropCycle = (cycleId: string, harvestDate: string, actualYield: number) =>
    call<CropCycle>("harvestCropCycle", { cycleId, harvestDate, actualYield });
  nextBatchNumber = (cycle: CropCycle, harvestDate: string) =>
    call<string>("nextBatchNumber", { cycle, harvestDate });
  lookupCropTypeName = (cropTypeId: string) =>
    call<string | null>("lookupCropTypeName", { cropTypeId });
  createHarvestBatch = (cycleId: string, batchNumber: string, harvest: HarvestData) =>
    call<string>("createHarvestBatch", { cycleId, batchNumber, harvest });
  countLinkedStock = (cycleId: string) => call<number>("countLinkedStock", { cycleId });
  createRepackagingRecord = (farmId: string, repackaging: RepackagingInput) =>
    call<RepackagingRow>("createRepackagingRecord", { farmId, repackaging });
  getRepackagingByHarvestBatch = (harvestBatchId: string) =>
    call<RepackagingRow[]>("getRepackagingByHarvestBatch", { harvestBatchId });
  getRepackagingByFarm = (farmId: string) =>
    call<RepackagingRow[]>("getRepackagingByFarm", { farmId });
  updateRepackagingRecord = (repackagingId: string, changes: Changes<RepackagingRow>) =>
    call<null>("updateRepackagingRecord", { repackagingId, changes });
  createInventoryItemWithRepackaging = (
    farmId: string,
    harvestBatchId: string,
    settings: HarvestStockSettings,
  ) =>
    call<Omit<ProcessedHarvest, "batch">>("createInventoryItemWithRepackaging", {
      farmId,
      harvestBatchId,
      ...settings,
    });
  processHarvest = (
    farmId: string,
    cycle: CropCycle,
    harvest: HarvestData,
    settings: HarvestStockSettings,
  ) => call<ProcessedHarvest>("processHarvest", { farmId, cycle, harvest, ...settings });
}

/** The one instance every store and screen uses. */
export const db = new DatabaseService();
