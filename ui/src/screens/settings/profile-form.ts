// The profile form of the user settings screen: its fields, their values before a profile is
// loaded, and how a stored profile fills them and is written back.
import { storedFlags, storedText as text } from "@/lib/stored-values";
import type { Option, SwitchOption } from "@/shell/components/settings-controls";

export const LANGUAGE_OPTIONS: Option[] = [{ value: "en", label: "English" }];

export const DENSITY_OPTIONS: Option[] = [
  { value: "compact", label: "Compact" },
  { value: "comfortable", label: "Comfortable" },
  { value: "spacious", label: "Spacious" },
];

export const FONT_SIZE_OPTIONS: Option[] = [
  { value: "small", label: "Small" },
  { value: "medium", label: "Medium" },
  { value: "large", label: "Large" },
];

export type NotificationKey =
  | "email_notifications"
  | "push_notifications"
  | "task_reminders"
  | "maintenance_alerts"
  | "low_stock_alerts"
  | "expense_alerts";

export const NOTIFICATION_SWITCHES: SwitchOption<NotificationKey>[] = [
  {
    key: "email_notifications",
    label: "Email Notifications",
    explanation: "Receive notifications via email",
  },
  {
    key: "push_notifications",
    label: "Push Notifications",
    explanation: "Receive push notifications in the app",
  },
  {
    key: "task_reminders",
    label: "Task Reminders",
    explanation: "Get reminded about upcoming tasks",
  },
  {
    key: "maintenance_alerts",
    label: "Maintenance Alerts",
    explanation: "Alerts for equipment maintenance schedules",
  },
  {
    key: "low_stock_alerts",
    label: "Low Stock Alerts",
    explanation: "Notifications when inventory is running low",
  },
  {
    key: "expense_alerts",
    label: "Expense Alerts",
    explanation: "Notifications for expense tracking and budgets",
  },
];

// The application sends nothing anywhere, so it offers no switch for sharing usage data,
// analytics or crash reports; a save records all three as off.
export const PRIVACY_NOTE =
  "Everything you enter stays on this computer. Ploverly sends no usage data, analytics or crash reports anywhere.";
const NOTHING_SHARED = { share_usage_data: false, analytics: false, crash_reports: false };

export interface ProfileForm {
  fullName: string;
  email: string;
  language: string;
  timezone: string;
  theme: string;
  switches: Record<NotificationKey, boolean>;
  autoSaveInterval: number;
  cacheSize: number;
  interfaceDensity: string;
  fontSize: string;
}

export const INITIAL_PROFILE_FORM: ProfileForm = {
  fullName: "",
  email: "",
  language: "en",
  timezone: "UTC",
  theme: "system",
  switches: {
    email_notifications: true,
    push_notifications: true,
    task_reminders: true,
    maintenance_alerts: true,
    low_stock_alerts: true,
    expense_alerts: false,
  },
  autoSaveInterval: 5,
  cacheSize: 100,
  interfaceDensity: "comfortable",
  fontSize: "medium",
};

type ProfileRecord = Record<string, unknown>;

const integer = (value: unknown, fallback: number): number => {
  const number = typeof value === "number" ? value : Number.parseInt(String(value ?? ""), 10);
  return Number.isFinite(number) ? number : fallback;
};

export function formFromProfile(profile: ProfileRecord, email: string): ProfileForm {
  return {
    fullName: profile.full_name == null ? "" : String(profile.full_name),
    email,
    language: text(profile.language_pref, INITIAL_PROFILE_FORM.language),
    timezone: text(profile.timezone, INITIAL_PROFILE_FORM.timezone),
    theme: text(profile.theme, INITIAL_PROFILE_FORM.theme),
    switches: storedFlags(profile, INITIAL_PROFILE_FORM.switches),
    autoSaveInterval: integer(profile.auto_save_interval, INITIAL_PROFILE_FORM.autoSaveInterval),
    cacheSize: integer(profile.cache_size, INITIAL_PROFILE_FORM.cacheSize),
    interfaceDensity: text(profile.interface_density, INITIAL_PROFILE_FORM.interfaceDensity),
    fontSize: text(profile.font_size, INITIAL_PROFILE_FORM.fontSize),
  };
}

// The stored profile with the form laid over it; theme, auto-save interval and cache size carry
// the values that were loaded, since this screen offers no control for them.
export function profileWithForm(
  stored: ProfileRecord,
  form: ProfileForm,
  now: string,
): ProfileRecord {
  return {
    ...stored,
    full_name: form.fullName,
    language_pref: form.language,
    timezone: form.timezone,
    theme: form.theme,
    ...form.switches,
    ...NOTHING_SHARED,
    auto_save_interval: form.autoSaveInterval,
    cache_size: form.cacheSize,
    interface_density: form.interfaceDensity,
    font_size: form.fontSize,
    updated_at: now,
  };
}
