// The interface's DatabaseService: every operation runs inside the host as
// "plugin:data|<name>"; this object only names them and types their results.
import { invoke, type IpcArgs } from "./ipc";

/**
 * One page of a long list, searched and filtered on the host: its rows, how many rows the whole
 * filtered list has, and the figures the screen shows about the list.
 */
export interface ListPage<T, S> {
  rows: T[];
  total: number;
  summary: S;
}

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

/** The tasks screen's query: its search text and filters as the screen holds them. */
export interface TasksQuery {
  search: string;
  /** "all", a stored status or "overdue". */
  status: string;
  /** "all" or a stored priority. */
  priority: string;
  /** The page's local date (YYYY-MM-DD): tasks due by then are overdue. */
  today: string;
}

/** The tasks screen's cards, over every task of the farm. */
export interface TasksSummary {
  total: number;
  inProgress: number;
  completed: number;
  overdue: number;
}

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

export interface LivestockRow {
  id: string;
  farm_id: string;
  type: string;
  breed: string | null;
  tag_number: string | null;
  name: string | null;
  gender: string | null;
  birth_date: string | null;
  acquisition_date: string;
  acquisition_type: string | null;
  weight: number | null;
  weight_unit: string | null;
  health_status: string | null;
  vaccination_status: string | null;
  last_checkup_date: string | null;
  breeding_status: string | null;
  production_type: string | null;
  current_location: string | null;
  notes: string | null;
  next_checkup_date: string | null;
  breeding_due_date: string | null;
  breeding_sire: string | null;
  production_daily_average: number | null;
  production_weekly_total: number | null;
  vaccinations: string | null;
  created_at: string;
  updated_at: string;
}

/** An animal as the add and edit dialogs write it. */
export type LivestockRecord = Omit<LivestockRow, "id" | "farm_id" | "created_at" | "updated_at">;

/** The register's search and filters ("all" filters nothing) and the page's calendar day. */
export interface LivestockQuery {
  search: string;
  type: string;
  health: string;
  /** YYYY-MM-DD the check-up count is taken from. */
  today: string;
}

/** The register's statistic cards, over every animal of the farm whatever is listed. */
export interface LivestockSummary {
  total: number;
  healthy: number;
  pregnant: number;
  needCheckup: number;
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

export interface WorkerRow {
  id: string;
  farm_id: string;
  name: string;
  email: string | null;
  phone: string | null;
  role: string;
  status: string;
  join_date: string;
  location: string | null;
  created_at: string;
  updated_at: string;
}

export interface EquipmentRow {
  id: string;
  farm_id: string;
  name: string;
  type: string;
  model: string | null;
  manufacturer: string | null;
  serial_number: string | null;
  status: string;
  condition: string;
  location: string | null;
  purchase_date: string | null;
  purchase_price: number | null;
  current_value: number | null;
  last_maintenance: string | null;
  next_maintenance: string | null;
  hours_used: number | null;
  fuel_type: string | null;
  operator: string | null;
  created_at: string;
  updated_at: string;
}

export type NewEquipment = Partial<
  Omit<EquipmentRow, "id" | "farm_id" | "created_at" | "updated_at">
> &
  Pick<EquipmentRow, "name" | "type">;

export interface ExpenseRow {
  id: string;
  farm_id: string;
  description: string;
  category: string;
  amount: number;
  date: string;
  vendor: string | null;
  payment_method: string | null;
  status: string;
  receipt: DbBoolean;
  tags: string | null;
  created_at: string;
  updated_at: string;
}

export type NewExpense = Partial<Omit<ExpenseRow, "id" | "farm_id" | "created_at" | "updated_at">> &
  Pick<ExpenseRow, "description" | "category" | "amount" | "date">;

/** What the expenses screen lists: "all" or an exact value; `today` is the local "YYYY-MM-DD". */
export interface ExpenseListQuery {
  farmId: string;
  search: string;
  category: string;
  status: string;
  period: string;
  today: string;
}

/** The figures of the listed expenses, and the two months the monthly change compares. */
export interface ExpenseListSummary {
  total: number;
  paid: number;
  pending: number;
  /** Over every expense of the farm, whatever the filters. */
  thisMonth: number;
  lastMonth: number;
  /** Largest first. */
  categories: { category: string; total: number }[];
}

export interface SaleRow {
  id: string;
  crop_cycle_id: string | null;
  farm_id: string;
  inventory_id: string | null;
  quantity: number;
  unit: string;
  unit_price: number;
  currency: string;
  total_value: number;
  quality_grade: string;
  packaging_type: string;
  sale_date: string;
  delivery_date: string | null;
  customer_name: string;
  customer_contact: string | null;
  customer_address: string | null;
  payment_terms: string;
  payment_method: string | null;
  payment_status: string;
  delivery_status: string;
  status: string;
  discount_percentage: number | null;
  discount_amount: number | null;
  tax_percentage: number | null;
  tax_amount: number | null;
  final_amount: number | null;
  commission_percentage: number | null;
  commission_amount: number | null;
  net_amount: number | null;
  invoice_number: string | null;
  receipt_number: string | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
  /** Added by getSalesByFarm: the sold item's name, null when the sale has none. */
  product_name?: string | null;
  [column: string]: unknown;
}

/** What the sales list keeps: blank search and absent statuses keep every sale. */
export interface SalesQuery {
  search: string;
  payment?: string;
  delivery?: string;
}

/** The sales screen's cards, over every sale of the farm whatever the list keeps. */
export interface SalesSummary {
  /** Sum of the amounts shown. */
  total: number;
  /** Sum over "paid" sales. */
  collected: number;
  /** Sum over every other sale. */
  unpaid: number;
  count: number;
}

/** A sale as recorded; "livestock" or "general" as crop_cycle_id name no cycle. */
export interface NewSale {
  crop_cycle_id?: string | null;
  inventory_id?: string;
  quantity: number;
  unit: string;
  unit_price: number;
  currency?: string;
  quality_grade: string;
  packaging_type: string;
  sale_date: string;
  delivery_date?: string;
  customer_name: string;
  customer_contact?: string;
  customer_address?: string;
  payment_terms: string;
  payment_method?: string;
  discount_percentage?: number;
  tax_percentage?: number;
  commission_percentage?: number;
  notes?: string;
}

/** A verified copy in the backups folder. */
export interface BackupEntry {
  name: string;
  createdAt: string;
  size: number;
  verified: boolean;
  /** Taken just before a restore or import replaced the records. */
  beforeRestore: boolean;
}

/** What the host found when it first looked at the database file. */
export interface StartupState {
  mode: "ready" | "recovery" | "readOnly";
  damagedFile?: string;
  reason?: string;
  message?: string;
}

export interface ExportResult {
  name: string;
  folder: string;
  size: number;
}

export interface ExportChunk {
  data: string;
  size: number;
  done: boolean;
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

/** Planted area of active cycles in one unit. */
export interface AreaInUnit {
  unit: string;
  area: number;
  cycles: number;
}

/** The most used unit's total, and the other units' totals beside it. */
export interface ActiveArea extends AreaInUnit {
  others: AreaInUnit[];
}

/** The dashboard's figures, counted in one call. */
export interface FarmSummary {
  workers: number;
  pendingTasks: number;
  inventoryItems: number;
  monthlyExpenses: number;
  activeCrops: number;
  livestock: number;
  equipment: number;
  recentTasks: TaskRow[];
  currency: string;
  activeArea: ActiveArea | null;
}

export interface NamedFigure {
  name: string;
  value: number;
}

/** The farm details screen's figures, computed from the farm's records. */
export interface FarmDetailsFigures {
  currency: string;
  totalRevenue: number;
  activeTasks: number;
  inventoryItems: number;
  workers: number;
  inventoryAddedThisMonth: number;
  workersJoinedThisMonth: number;
  monthly: { month: string; revenue: number; expenses: number; profit: number }[];
  cropArea: {
    unit: string;
    slices: { name: string; area: number }[];
    others: AreaInUnit[];
  } | null;
  weeklyTasks: { weekStart: string; completed: number; pending: number }[];
  livestockByType: NamedFigure[];
  livestockByHealth: NamedFigure[];
  milk: { total: number; byType: NamedFigure[] };
  inventoryLevels: { item: string; unit: string; current: number; optimal: number }[];
  recentActivity: { kind: string; subject: string | null; at: string }[];
}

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
}

export interface CycleBatch extends Omit<HarvestBatch, "updated_at"> {
  /** Stock items made from the batch. */
  stock_items: number;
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
  listTasksPage = (farmId: string, query: TasksQuery, offset?: number, limit?: number) =>
    call<ListPage<TaskRow, TasksSummary>>("listTasksPage", {
      farmId,
      ...query,
      offset,
      limit,
    });

  // Inventory
  createInventoryItem = (farmId: string, item: NewInventoryItem) =>
    call<InventoryRow>("createInventoryItem", { farmId, item });
  getInventoryItem = (itemId: string) => call<InventoryRow | null>("getInventoryItem", { itemId });
  getInventoryByFarm = (farmId: string) => call<InventoryRow[]>("getInventoryByFarm", { farmId });
  updateInventoryQuantity = (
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
    });
  getInventoryMovements = (itemId: string) =>
    call<InventoryMovementRow[]>("getInventoryMovements", { itemId });
  getLowStockItems = (farmId: string) => call<InventoryRow[]>("getLowStockItems", { farmId });
  getInventoryByCategory = (farmId: string, category: string) =>
    call<InventoryRow[]>("getInventoryByCategory", { farmId, category });
  getInventoryByType = (farmId: string, productType: string) =>
    call<InventoryRow[]>("getInventoryByType", { farmId, productType });
  updateInventoryItem = (itemId: string, changes: Changes<InventoryRow>) =>
    call<null>("updateInventoryItem", { itemId, changes });
  deleteInventoryItem = (itemId: string) => call<null>("deleteInventoryItem", { itemId });
  receiveInventoryStock = (
    itemId: string,
    quantity: number,
    unitCost: number | null,
    supplier: string | null,
    reason: string,
  ) => call<null>("receiveInventoryStock", { itemId, quantity, unitCost, supplier, reason });
  recordInventoryLoss = (itemId: string, quantityLost: number, lossType: string, reason: string) =>
    call<InventoryRow>("recordInventoryLoss", { itemId, quantityLost, lossType, reason });

  // Livestock
  getLivestockByFarm = (farmId: string) => call<LivestockRow[]>("getLivestockByFarm", { farmId });
  createLivestock = (farmId: string, animal: Partial<LivestockRecord>) =>
    call<LivestockRow>("createLivestock", { farmId, animal });
  updateLivestock = (animalId: string, changes: Changes<LivestockRow>) =>
    call<null>("updateLivestock", { animalId, changes });
  deleteLivestock = (animalId: string) => call<null>("deleteLivestock", { animalId });
  listLivestockPage = (farmId: string, query: LivestockQuery, offset: number, limit: number) =>
    call<ListPage<LivestockRow, LivestockSummary>>("listLivestockPage", {
      farmId,
      ...query,
      offset,
      limit,
    });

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

  // Workers
  getWorkersByFarm = (farmId: string) => call<WorkerRow[]>("getWorkersByFarm", { farmId });
  createWorker = (
    farmId: string,
    name: string,
    email: string | null,
    phone: string | null,
    role: string,
    status: string,
    joinDate: string,
    location: string | null,
  ) =>
    call<WorkerRow>("createWorker", {
      farmId,
      name,
      email,
      phone,
      role,
      status,
      joinDate,
      location,
    });
  updateWorker = (workerId: string, changes: Changes<WorkerRow>) =>
    call<null>("updateWorker", { workerId, changes });
  deleteWorker = (workerId: string) => call<null>("deleteWorker", { workerId });

  // Equipment
  getEquipmentByFarm = (farmId: string) => call<EquipmentRow[]>("getEquipmentByFarm", { farmId });
  createEquipment = (farmId: string, equipment: NewEquipment) =>
    call<EquipmentRow>("createEquipment", { farmId, equipment });
  updateEquipment = (equipmentId: string, changes: Changes<EquipmentRow>) =>
    call<null>("updateEquipment", { equipmentId, changes });
  deleteEquipment = (equipmentId: string) => call<null>("deleteEquipment", { equipmentId });

  // Expenses
  getExpensesByFarm = (farmId: string) => call<ExpenseRow[]>("getExpensesByFarm", { farmId });
  createExpense = (farmId: string, expense: NewExpense) =>
    call<ExpenseRow>("createExpense", { farmId, expense });
  updateExpense = (expenseId: string, changes: Changes<ExpenseRow>) =>
    call<null>("updateExpense", { expenseId, changes });
  deleteExpense = (expenseId: string) => call<null>("deleteExpense", { expenseId });
  /** `summary` false leaves the figures out (null): for later pages of a list already shown. */
  listExpensesPage = (query: ExpenseListQuery, offset: number, limit: number, summary = true) =>
    call<ListPage<ExpenseRow, ExpenseListSummary | null>>("listExpensesPage", {
      ...query,
      offset,
      limit,
      summary,
    });

  // Sales
  createSaleRecord = (farmId: string, sale: NewSale) =>
    call<SaleRow>("createSaleRecord", { farmId, sale });
  recordSale = (farmId: string, sale: NewSale & { inventory_id: string }) =>
    call<SaleRow>("recordSale", { farmId, sale });
  updateSaleStatus = (saleId: string, status: string) =>
    call<null>("updateSaleStatus", { saleId, status });
  updateSalePaymentStatus = (saleId: string, paymentStatus: string) =>
    call<null>("updateSalePaymentStatus", { saleId, paymentStatus });
  updateSaleDeliveryStatus = (saleId: string, deliveryStatus: string) =>
    call<null>("updateSaleDeliveryStatus", { saleId, deliveryStatus });
  getSalesByFarm = (farmId: string) => call<SaleRow[]>("getSalesByFarm", { farmId });

  // Backups, restore, export and import
  getStartupState = () => call<StartupState>("getStartupState");
  startEmptyDatabase = () => call<null>("startEmptyDatabase");
  listBackups = () => call<BackupEntry[]>("listBackups");
  createBackup = () => call<BackupEntry>("createBackup");
  restoreBackup = (name: string) => call<null>("restoreBackup", { name });
  exportArchive = () => call<ExportResult>("exportArchive");
  readExport = (name: string, offset: number) => call<ExportChunk>("readExport", { name, offset });
  beginImportUpload = () => call<{ uploadId: string }>("beginImportUpload");
  appendImportUpload = (uploadId: string, data: string) =>
    call<{ size: number }>("appendImportUpload", { uploadId, data });
  importUpload = (uploadId: string) => call<{ kind: string }>("importUpload", { uploadId });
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
  // Processing runs; the dashboard's and the farm details screen's figures
  createProcessingRecord = (farmId: string, run: NewProcessingRun) =>
    call<ProcessingRow>("createProcessingRecord", { farmId, run });
  updateProcessingStatus = (
    processingId: string,
    status: string,
    actualOutputQuantity?: number | null,
  ) => call<null>("updateProcessingStatus", { processingId, status, actualOutputQuantity });
  getProcessingByFarm = (farmId: string) =>
    call<ProcessingRow[]>("getProcessingByFarm", { farmId });
  /** `month` is the user's current month ("YYYY-MM"). */
  getFarmSummary = (farmId: string, month?: string) =>
    call<FarmSummary>("getFarmSummary", { farmId, month });
  /** `today` is the user's calendar day ("YYYY-MM-DD"). */
  getFarmDetailsFigures = (farmId: string, today?: string) =>
    call<FarmDetailsFigures>("getFarmDetailsFigures", { farmId, today });
  /** Ids of the farm's harvested cycles that no stock item is linked to yet, newest first. */
  getUnprocessedHarvestCycles = (farmId: string) =>
    call<string[]>("getUnprocessedHarvestCycles", { farmId });
  searchFarm = (farmId: string, query: string, limit?: number) =>
    call<SearchResult>("searchFarm", { farmId, query, limit });
  traceBatch = (batchId: string) => call<BatchTrace>("traceBatch", { batchId });
  traceSale = (saleId: string) => call<SaleTrace>("traceSale", { saleId });
  listCycleBatches = (cycleId: string) => call<CycleBatch[]>("listCycleBatches", { cycleId });
  // An item's movements and a cycle's records, a page at a time
  listInventoryMovementsPage = (inventoryId: string, offset?: number, limit?: number) =>
    call<ListPage<InventoryMovementRow, MovementsSummary>>("listInventoryMovementsPage", {
      inventoryId,
      offset,
      limit,
    });
  listCropRecordsPage = (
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
    });
  /** getSalesByFarm's rows a page at a time, with the screen's search and filters. */
  listSalesPage = (farmId: string, query: SalesQuery, offset?: number, limit?: number) =>
    call<ListPage<SaleRow, SalesSummary>>("listSalesPage", { farmId, ...query, offset, limit });
}

/** The item page shows no figure over its movements beyond their count. */
export type MovementsSummary = Record<string, never>;

/** The records table's filter (contained in the raw record type, any case) and date order. */
export interface CropRecordsQuery {
  search?: string;
  dateOrder?: "asc" | "desc";
}

/** `records` counts every record of the cycle, whatever the filter. */
export interface CropRecordsSummary {
  records: number;
}

/** The one instance every store and screen uses. */
export const db = new DatabaseService();
