import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FarmAlert } from "@/lib/db";
import { installFakeHost, removeFakeHost } from "@/test/fake-host";
import { useAlertsStore } from "./alerts-store";

const alert = (recordId: string): FarmAlert => ({
  kind: "task_overdue",
  severity: "high",
  text: `Overdue: ${recordId}`,
  recordId,
  route: "/tasks",
});

beforeEach(() => useAlertsStore.getState().clear());
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

describe("AlertsStore", () => {
  it("serves the bell and the dashboard from one read, and reads again once it is in", async () => {
    const host = installFakeHost({ getFarmAlerts: () => [alert("t1")] });
    const { load } = useAlertsStore.getState();
    await Promise.all([load("farm-1", "2026-12-16"), load("farm-1", "2026-12-16")]);
    expect(host.namesCalled()).toEqual(["getFarmAlerts"]);
    expect(useAlertsStore.getState().alerts).toHaveLength(1);

    await Promise.all([load("farm-1", "2026-12-16"), load("farm-2", "2026-12-16")]);
    expect(host.namesCalled()).toEqual(["getFarmAlerts", "getFarmAlerts", "getFarmAlerts"]);
    expect(useAlertsStore.getState().farmId).toBe("farm-2");
  });
});
