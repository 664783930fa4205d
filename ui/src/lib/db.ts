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
}

/** The one instance every store and screen uses. */
export const db = new DatabaseService();
