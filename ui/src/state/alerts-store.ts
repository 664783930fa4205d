// The selected farm's alerts for the page's today: one list that the dashboard card, the header
// bell and the daily reminder share, so a dismissal shows everywhere at once.
import { create } from "zustand";
import { db, type FarmAlert } from "@/lib/db";
import { todayLocal } from "@/lib/dates";

export interface AlertsState {
  farmId: string | null;
  today: string;
  alerts: FarmAlert[];
  /** True once the list for `farmId` and `today` has arrived. */
  loaded: boolean;
  /** Reads the farm's alerts for the local today (again when the day or farm changed). */
  load: (farmId: string, today?: string) => Promise<void>;
  /** Hides one alert for the rest of today and drops it from the list at once. */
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
      set({ farmId, today, alerts: [], loaded: false });
    }
    try {
      const alerts = await db.getFarmAlerts(farmId, today);
      // A slower answer for another farm or day must not replace the newer one.
      if (request === latest) set({ farmId, today, alerts, loaded: true });
    } catch (error) {
      console.error("Failed to load alerts:", error);
    }
  };

  return {
    farmId: null,
    today: "",
    alerts: [],
    loaded: false,

    load: (farmId, today = todayLocal()) => {
      const key = `${farmId} ${today}`;
      if (pending?.key === key) return pending.answer;
      const answer = read(farmId, today).finally(() => {
        if (pending?.answer === answer) pending = null;
      });
      pending = { key, answer };
      return answer;
    },

    dismiss: async (alert) => {
      const { farmId, today } = get();
      if (!farmId) return;
      await db.dismissAlert(farmId, alert.kind, alert.recordId, today);
      set((state) => ({
        alerts: state.alerts.filter(
          (other) => !(other.kind === alert.kind && other.recordId === alert.recordId),
        ),
      }));
    },

    clear: () => {
      latest++;
      pending = null;
      set({ farmId: null, today: "", alerts: [], loaded: false });
    },
  };
});
