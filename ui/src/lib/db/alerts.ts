// What needs attention on a farm today: one list for the dashboard, the bell and the reminder.
import { call } from "./shared";

export type AlertKind =
  | "task_overdue"
  | "task_due_today"
  | "stock_out"
  | "stock_low"
  | "stock_expired"
  | "stock_expiring"
  | "equipment_overdue"
  | "equipment_due_soon"
  | "animal_checkup"
  | "birth_due"
  | "sale_overdue";

export type AlertSeverity = "high" | "medium" | "low";

/** One thing that needs attention, with the screen that opens its record. */
export interface FarmAlert {
  kind: AlertKind;
  severity: AlertSeverity;
  text: string;
  recordId: string;
  route: string;
  /** The YYYY-MM-DD day the text quotes, "" when it quotes none. */
  day: string;
}

/** The alerts counted by kind, with the first few of each: what the bell and dashboard show. */
export interface AlertSummary {
  total: number;
  byKind: { kind: AlertKind; count: number; first: FarmAlert[] }[];
}

/** The signed-in account's alert choices. */
export interface AlertSettings {
  dailyReminder: boolean;
}

export const alertOperations = {
  /** `today` is the user's calendar day ("YYYY-MM-DD"); dismissed alerts are left out. */
  getFarmAlerts: (farmId: string, today: string) =>
    call<FarmAlert[]>("getFarmAlerts", { farmId, today }),
  getFarmAlertSummary: (farmId: string, today: string) =>
    call<AlertSummary>("getFarmAlertSummary", { farmId, today }),
  /** Hides one alert from the signed-in account until `today` has passed. */
  dismissAlert: (farmId: string, kind: AlertKind, recordId: string, today: string) =>
    call<null>("dismissAlert", { farmId, kind, recordId, today }),
  getAlertSettings: () => call<AlertSettings>("getAlertSettings"),
  saveAlertSettings: (dailyReminder: boolean) =>
    call<AlertSettings>("saveAlertSettings", { dailyReminder }),
};
