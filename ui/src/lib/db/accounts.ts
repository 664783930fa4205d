// Users, their sign-in and their profiles.
import { call, type DbBoolean } from "./shared";

export interface UserRow {
  id: string;
  email: string;
  full_name: string;
  language_pref: string;
  token: string | null;
  password_hash: string | null;
  created_at: string;
  updated_at: string;
  /** Only in the answer of `createLocalUser`: shown once, stored as a hash. */
  recovery_code?: string;
}

/** What the signed-in account must see before its screens: a request and a fresh code. */
export interface AccountNotices {
  must_change_password: boolean;
  recovery_code: string | null;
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

export const accountOperations = {
  hashPassword: (password: string) => call<string>("hashPassword", { password }),
  saveUser: (user: UserRow) => call<null>("saveUser", { user }),
  getUserByEmail: (email: string) => call<UserRow | null>("getUserByEmail", { email }),
  getCurrentUser: () => call<UserRow | null>("getCurrentUser"),
  clearUserTokens: () => call<null>("clearUserTokens"),
  saveUserWithPassword: (user: UserRow, password: string) =>
    call<null>("saveUserWithPassword", { user, password }),
  updateUserAuth: (email: string, token: string, passwordHash?: string | null) =>
    call<null>("updateUserAuth", { email, token, passwordHash }),
  createUserIfNotExists: (user: UserRow, password?: string | null) =>
    call<null>("createUserIfNotExists", { user, password }),
  verifyUserCredentials: (email: string, password: string) =>
    call<boolean>("verifyUserCredentials", { email, password }),
  createLocalUser: (email: string, password: string, fullName: string) =>
    call<UserRow>("createLocalUser", { email, password, fullName }),
  setUserSessionToken: (userId: string) => call<string>("setUserSessionToken", { userId }),
  changeUserPassword: (userId: string, currentPassword: string, newPassword: string) =>
    call<null>("changeUserPassword", { userId, currentPassword, newPassword }),
  resetPasswordWithRecoveryCode: (email: string, recoveryCode: string, newPassword: string) =>
    call<null>("resetPasswordWithRecoveryCode", { email, recoveryCode, newPassword }),
  takeAccountNotices: () => call<AccountNotices>("takeAccountNotices"),
  getUserProfile: (userId: string) => call<UserProfile | null>("getUserProfile", { userId }),
  saveUserProfile: (profile: UserProfile) => call<null>("saveUserProfile", { profile }),
  createUserProfile: (userId: string, fullName: string) =>
    call<UserProfile>("createUserProfile", { userId, fullName }),
  getOrCreateUserProfile: (userId: string, fullName: string) =>
    call<UserProfile>("getOrCreateUserProfile", { userId, fullName }),
};
