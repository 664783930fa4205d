// How the farm's alerts are named and grouped on screen.
import type { AlertKind, FarmAlert } from "@/lib/db";
import { formatDisplayDate } from "@/lib/format";

export interface AlertKindInfo {
  label: string;
  /** The screen that lists every record of the kind. */
  route: string;
}

export const ALERT_KINDS: Record<AlertKind, AlertKindInfo> = {
  task_overdue: { label: "Overdue tasks", route: "/tasks" },
  task_due_today: { label: "Tasks due today", route: "/tasks" },
  stock_out: { label: "Out of stock", route: "/inventory" },
  stock_low: { label: "Low stock", route: "/inventory" },
  stock_expired: { label: "Expired stock", route: "/inventory" },
  stock_expiring: { label: "Stock expiring within 7 days", route: "/inventory" },
  equipment_overdue: { label: "Maintenance overdue", route: "/equipment" },
  equipment_due_soon: { label: "Maintenance due within 30 days", route: "/equipment" },
  animal_checkup: { label: "Animal check-ups due", route: "/livestock" },
  birth_due: { label: "Births due within 14 days", route: "/livestock" },
  sale_overdue: { label: "Unpaid sales", route: "/sales" },
};

export interface AlertGroup {
  kind: AlertKind;
  label: string;
  route: string;
  alerts: FarmAlert[];
}

/** The alerts by kind, in the order the host lists the kinds. */
export function groupAlerts(alerts: readonly FarmAlert[]): AlertGroup[] {
  const groups = new Map<AlertKind, AlertGroup>();
  for (const alert of alerts) {
    let group = groups.get(alert.kind);
    if (!group) {
      const info = ALERT_KINDS[alert.kind] ?? { label: alert.kind, route: alert.route };
      group = { kind: alert.kind, label: info.label, route: info.route, alerts: [] };
      groups.set(alert.kind, group);
    }
    group.alerts.push(alert);
  }
  return [...groups.values()];
}

/** The one key an alert is remembered by. */
export function alertKey(alert: Pick<FarmAlert, "kind" | "recordId">): string {
  return `${alert.kind}:${alert.recordId}`;
}

// What one or several alerts of a kind are called in a sentence.
const NOUNS: Record<AlertKind, [string, string]> = {
  task_overdue: ["overdue task", "overdue tasks"],
  task_due_today: ["task due today", "tasks due today"],
  stock_out: ["item out of stock", "items out of stock"],
  stock_low: ["item low on stock", "items low on stock"],
  stock_expired: ["expired stock item", "expired stock items"],
  stock_expiring: ["stock item expiring within 7 days", "stock items expiring within 7 days"],
  equipment_overdue: ["machine overdue for maintenance", "machines overdue for maintenance"],
  equipment_due_soon: [
    "machine due for maintenance within 30 days",
    "machines due for maintenance within 30 days",
  ],
  animal_checkup: ["animal due for a check-up", "animals due for a check-up"],
  birth_due: ["birth due within 14 days", "births due within 14 days"],
  sale_overdue: ["unpaid sale", "unpaid sales"],
};

/**
 * The daily reminder's body for the alerts not in the previous reminder, counted by kind
 * ("New today: 1 overdue task, 2 items low on stock."), or null when nothing is new.
 */
export function reminderSummary(fresh: readonly FarmAlert[]): string | null {
  if (fresh.length === 0) return null;
  const parts = groupAlerts(fresh).map((group) => {
    const [one, many] = NOUNS[group.kind] ?? [group.kind, group.kind];
    const count = group.alerts.length;
    return `${count} ${count === 1 ? one : many}`;
  });
  return `New today: ${parts.join(", ")}.`;
}

/** Severity colours, readable in light and dark themes. */
export function severityClass(severity: FarmAlert["severity"]): string {
  if (severity === "high") return "text-red-700 dark:text-red-400";
  if (severity === "medium") return "text-yellow-700 dark:text-yellow-400";
  return "text-muted-foreground";
}

/** The alert's words with its day written the way the app writes dates ("Mar 2, 2026"). */
export function alertText(alert: Pick<FarmAlert, "text" | "day">): string {
  if (!alert.day) return alert.text;
  const shown = formatDisplayDate(alert.day);
  return shown ? alert.text.split(alert.day).join(shown) : alert.text;
}

/** The label and screen of a kind, for one the page does not know yet too. */
export function kindInfo(kind: AlertKind, fallbackRoute = "/dashboard"): AlertKindInfo {
  return ALERT_KINDS[kind] ?? { label: kind, route: fallbackRoute };
}
