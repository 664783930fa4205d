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
}

/** The one instance every store and screen uses. */
export const db = new DatabaseService();
