// Farms, who may use them, and each farm's settings.
import { call, type DbBoolean, type Changes } from "./shared";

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

/** One person who holds or held access to a farm; withdrawn access stays listed (is_active 0). */
export interface FarmPersonRow {
  user_id: string;
  full_name: string;
  email: string;
  permission_type: PermissionType;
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
  /** The unit farm area totals are shown in; null: hectares (metric) or acres (imperial). */
  area_unit?: string | null;
}

/** Who the seller is on the farm's invoices; empty details are left off the invoice. */
export interface FarmInvoicing {
  farm_id: string;
  business_name: string | null;
  address: string | null;
  phone: string | null;
  email: string | null;
  tax_number: string | null;
  /** Bank or mobile money details, free text. */
  payment_details: string | null;
  /** "INV" numbers invoices INV-2026-0001; empty leaves 2026-0001. */
  invoice_prefix: string | null;
  default_payment_terms: string | null;
  footer_note: string | null;
  updated_at: string | null;
}

export type FarmInvoicingChanges = Partial<Omit<FarmInvoicing, "farm_id" | "updated_at">>;

export const farmOperations = {
  saveFarm: (farm: FarmRow) => call<null>("saveFarm", { farm }),
  getFarmsForUser: (userId: string) => call<FarmWithPermissionRow[]>("getFarmsForUser", { userId }),
  createFarm: (
    userId: string,
    name: string,
    location?: string | null,
    description?: string | null,
    farmType?: FarmType | string,
  ) => call<FarmRow>("createFarm", { userId, name, location, description, farmType }),
  updateFarm: (
    userId: string,
    farmId: string,
    name: string,
    location?: string | null,
    description?: string | null,
    farmType?: string,
  ) => call<null>("updateFarm", { userId, farmId, name, location, description, farmType }),
  saveFarmPermission: (permission: FarmPermissionRecord) =>
    call<null>("saveFarmPermission", { permission }),
  listFarmPeople: (farmId: string) => call<FarmPersonRow[]>("listFarmPeople", { farmId }),
  grantFarmAccess: (farmId: string, email: string, role: PermissionType) =>
    call<FarmPersonRow>("grantFarmAccess", { farmId, email, role }),
  createFarmAccount: (
    farmId: string,
    fullName: string,
    email: string,
    password: string,
    role: PermissionType,
  ) => call<FarmPersonRow>("createFarmAccount", { farmId, fullName, email, password, role }),
  changeFarmAccess: (farmId: string, userId: string, role: PermissionType) =>
    call<null>("changeFarmAccess", { farmId, userId, role }),
  withdrawFarmAccess: (farmId: string, userId: string) =>
    call<null>("withdrawFarmAccess", { farmId, userId }),
  transferFarmOwnership: (farmId: string, userId: string) =>
    call<null>("transferFarmOwnership", { farmId, userId }),
  getFarmSettings: (farmId: string) => call<FarmSettings | null>("getFarmSettings", { farmId }),
  saveFarmSettings: (settings: FarmSettings) => call<null>("saveFarmSettings", { settings }),
  createFarmSettings: (farmId: string) => call<FarmSettings>("createFarmSettings", { farmId }),
  getOrCreateFarmSettings: (farmId: string) =>
    call<FarmSettings>("getOrCreateFarmSettings", { farmId }),
  updateFarmSettings: (userId: string, farmId: string, changes: Changes<FarmSettings>) =>
    call<null>("updateFarmSettings", { userId, farmId, changes }),
  getFarmInvoicing: (farmId: string) => call<FarmInvoicing>("getFarmInvoicing", { farmId }),
  saveFarmInvoicing: (farmId: string, invoicing: FarmInvoicingChanges) =>
    call<FarmInvoicing>("saveFarmInvoicing", { farmId, invoicing }),
};
