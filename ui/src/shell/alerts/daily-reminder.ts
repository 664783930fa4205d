// At most once a day per account and farm, one desktop notification about the alerts that are new
// since the previous one. It reads the farm's whole alert list only on the day's first try.
import { useEffect, useRef } from "react";
import { db, type FarmAlert } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { isPermissionGranted, requestPermission, sendNotification } from "@/lib/notifications";
import { useAlertsStore } from "@/state/alerts-store";
import { alertKey, reminderSummary } from "./alert-groups";

const STORAGE_PREFIX = "ploverly-alert-reminder";
// How often an open window looks whether the day has changed.
const DAY_CHECK_MS = 60_000;

export interface LastReminder {
  day: string;
  keys: string[];
}

export function reminderStorageKey(userId: string, farmId: string): string {
  return `${STORAGE_PREFIX}:${userId}:${farmId}`;
}

export function readLastReminder(userId: string, farmId: string): LastReminder | null {
  try {
    const value: unknown = JSON.parse(
      localStorage.getItem(reminderStorageKey(userId, farmId)) ?? "null",
    );
    if (
      value &&
      typeof value === "object" &&
      typeof (value as LastReminder).day === "string" &&
      Array.isArray((value as LastReminder).keys)
    ) {
      return value as LastReminder;
    }
  } catch {
    // A damaged entry counts as no reminder yet.
  }
  return null;
}

/**
 * The alerts to announce today: null when today's reminder already ran, otherwise those not in
 * the previous reminder (possibly none).
 */
export function alertsToAnnounce(
  alerts: readonly FarmAlert[],
  last: LastReminder | null,
  today: string,
): FarmAlert[] | null {
  if (last?.day === today) return null;
  const seen = new Set(last?.keys ?? []);
  return alerts.filter((alert) => !seen.has(alertKey(alert)));
}

/**
 * Keeps the selected farm's alerts loaded for the local today (read again when the day changes
 * while the window is open) and sends the day's reminder once they are in.
 */
export function useDailyAlertReminder(
  userId: string | null,
  farmId: string | null,
  farmName: string,
) {
  const load = useAlertsStore((state) => state.load);
  const clear = useAlertsStore((state) => state.clear);
  const loaded = useAlertsStore((state) => state.loaded);
  const loadedFarm = useAlertsStore((state) => state.farmId);
  const loadedDay = useAlertsStore((state) => state.today);
  const running = useRef(new Set<string>());
  const name = useRef(farmName);
  name.current = farmName;

  useEffect(() => {
    if (!farmId) {
      clear();
      return;
    }
    void load(farmId);
    const timer = window.setInterval(() => {
      if (useAlertsStore.getState().today !== todayLocal()) void load(farmId);
    }, DAY_CHECK_MS);
    return () => window.clearInterval(timer);
  }, [farmId, load, clear]);

  useEffect(() => {
    if (!userId || !farmId || !loaded || loadedFarm !== farmId || running.current.has(farmId)) {
      return;
    }
    const today = loadedDay;
    if (readLastReminder(userId, farmId)?.day === today) return;
    running.current.add(farmId);
    void (async () => {
      try {
        const { dailyReminder } = await db.getAlertSettings();
        if (!dailyReminder) return;
        if (useAlertsStore.getState().summary.total === 0) return;
        const alerts = await db.getFarmAlerts(farmId, today);
        const state = useAlertsStore.getState();
        if (state.farmId !== farmId || state.today !== today) return;
        const fresh = alertsToAnnounce(alerts, readLastReminder(userId, farmId), today);
        const body = fresh && reminderSummary(fresh);
        // Only a reminder sent counts for the day: alerts arriving later that day still get one.
        if (!body) return;
        let granted = await isPermissionGranted();
        if (!granted) granted = await requestPermission();
        if (!granted) {
          console.log("Notification permission not granted");
          return;
        }
        localStorage.setItem(
          reminderStorageKey(userId, farmId),
          JSON.stringify({ day: today, keys: alerts.map(alertKey) } satisfies LastReminder),
        );
        sendNotification(`Ploverly Farm Management: ${name.current}`, body);
      } catch (error) {
        console.error("Failed to send the daily alert reminder:", error);
      } finally {
        running.current.delete(farmId);
      }
    })();
  }, [userId, farmId, loaded, loadedFarm, loadedDay]);
}
