// The selected farm's alerts for the page's today, counted by kind: one summary that the dashboard
// card and the header bell share, so a dismissal shows everywhere at once. The whole list is read
// only where it is needed whole (the daily reminder).
import { create } from "zustand";
import { db, type AlertSummary, type FarmAlert } from "@/lib/db";
import { todayLocal } from "@/lib/dates";

export const EMPTY_SUMMARY: AlertSummary = { total: 0, byKind: [] };

export interface AlertsState {
  farmId: string | null;
  today: string;
  summary: AlertSummary;
  /** True once the summary for `farmId` and `today` has arrived. */
  loaded: boolean;
  /** Reads the farm's alert summary for the local today (again when the day or farm changed). */
  load: (farmId: string, today?: string) => Promise<void>;
  /** Hides one alert for the rest of today and reads the counts again. */
  dismiss: (alert: FarmAlert) => Promise<void>;
  clear: () => void;
}

let latest = 0;
// The bell and the dashboard both ask when the dashboard opens: one read serves both.
let pending: { key: string; answer: Promise<void> } | null = null;

export const useAlertsStore = create<AlertsState>()((set, get) => {
  const read = async (farmId: string, today: string) => {
    const request = ++latest;
    if (get().farmId !== farmId || get().today !== today) {
      set({ farmId, today, summary: EMPTY_SUMMARY, loaded: false });
    }
    try {
      const summary = await db.getFarmAlertSummary(farmId, today);
      // A slower answer for another farm or day must not replace the newer one.
      if (request === latest) set({ farmId, today, summary, loaded: true });
    } catch (error) {
      console.error("Failed to load alerts:", error);
    }
  };

  const load = (farmId: string, today = todayLocal()) => {
    const key = `${farmId} ${today}`;
    if (pending?.key === key) return pending.answer;
    const answer = read(farmId, today).finally(() => {
      if (pending?.answer === answer) pending = null;
    });
    pending = { key, answer };
    return answer;
  };

  return {
    farmId: null,
    today: "",
    summary: EMPTY_SUMMARY,
    loaded: false,
    load,

    dismiss: async (alert) => {
      const { farmId, today } = get();
      if (!farmId) return;
      await db.dismissAlert(farmId, alert.kind, alert.recordId, today);
      // Drop it at once; the next of its kind arrives with the new counts.
      set((state) => ({
        summary: withoutAlert(state.summary, alert),
      }));
      pending = null;
      await load(farmId, today);
    },

    clear: () => {
      latest++;
      pending = null;
      set({ farmId: null, today: "", summary: EMPTY_SUMMARY, loaded: false });
    },
  };
});

function withoutAlert(summary: AlertSummary, alert: FarmAlert): AlertSummary {
  const byKind = summary.byKind
    .map((group) => {
      if (group.kind !== alert.kind) return group;
      const first = group.first.filter((other) => other.recordId !== alert.recordId);
      return { ...group, first, count: group.count - (group.first.length - first.length) };
    })
    .filter((group) => group.count > 0);
  const total = byKind.reduce((sum, group) => sum + group.count, 0);
  return { total, byKind };
}
