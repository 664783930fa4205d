import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AlertSummary, FarmAlert } from "@/lib/db";
import { installFakeHost, removeFakeHost } from "@/test/fake-host";
import { useAlertsStore } from "./alerts-store";

const alert = (recordId: string): FarmAlert => ({
  kind: "task_overdue",
  severity: "high",
  text: `Overdue: ${recordId}`,
  recordId,
  route: "/tasks",
  day: "2026-12-01",
});

const summaryOf = (...alerts: FarmAlert[]): AlertSummary => ({
  total: alerts.length,
  byKind: alerts.length ? [{ kind: "task_overdue", count: alerts.length, first: alerts }] : [],
});

beforeEach(() => useAlertsStore.getState().clear());
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

describe("AlertsStore", () => {
  it("serves the bell and the dashboard from one read, and reads again once it is in", async () => {
    const host = installFakeHost({ getFarmAlertSummary: () => summaryOf(alert("t1")) });
    const { load } = useAlertsStore.getState();
    await Promise.all([load("farm-1", "2026-12-16"), load("farm-1", "2026-12-16")]);
    expect(host.namesCalled()).toEqual(["getFarmAlertSummary"]);
    expect(useAlertsStore.getState().summary.total).toBe(1);

    await Promise.all([load("farm-1", "2026-12-16"), load("farm-2", "2026-12-16")]);
    expect(host.namesCalled()).toHaveLength(3);
    expect(useAlertsStore.getState().farmId).toBe("farm-2");
  });

  it("drops a dismissed alert and takes the host's counts after", async () => {
    let answer = summaryOf(alert("t1"), alert("t2"));
    installFakeHost({
      getFarmAlertSummary: () => answer,
      dismissAlert: () => {
        answer = summaryOf(alert("t2"));
        return null;
      },
    });
    await useAlertsStore.getState().load("farm-1", "2026-12-16");
    await useAlertsStore.getState().dismiss(alert("t1"));
    const { summary } = useAlertsStore.getState();
    expect(summary.total).toBe(1);
    expect(summary.byKind[0]?.first.map((entry) => entry.recordId)).toEqual(["t2"]);
  });
});
