import { describe, expect, it } from "vitest";
import type { FarmAlert } from "@/lib/db";
import { alertText, groupAlerts, reminderSummary } from "./alert-groups";
import { alertsToAnnounce } from "./daily-reminder";

const alert = (kind: FarmAlert["kind"], recordId: string): FarmAlert => ({
  kind,
  severity: "high",
  text: `${kind} ${recordId}`,
  recordId,
  route: "/tasks",
  day: "",
});

describe("farm alerts", () => {
  it("groups by kind in list order and words the reminder with counts", () => {
    const alerts = [
      alert("task_overdue", "a"),
      alert("task_overdue", "b"),
      alert("stock_low", "c"),
      alert("sale_overdue", "d"),
    ];
    expect(groupAlerts(alerts).map((group) => [group.label, group.alerts.length])).toEqual([
      ["Overdue tasks", 2],
      ["Low stock", 1],
      ["Unpaid sales", 1],
    ]);
    expect(reminderSummary(alerts)).toBe(
      "New today: 2 overdue tasks, 1 item low on stock, 1 unpaid sale.",
    );
    expect(reminderSummary([])).toBeNull();
  });

  it("announces once a day only what the previous reminder did not hold", () => {
    const alerts = [alert("task_overdue", "a"), alert("task_due_today", "a")];
    expect(alertsToAnnounce(alerts, null, "2026-03-02")).toEqual(alerts);
    // Same record, another kind: a new alert.
    expect(
      alertsToAnnounce(alerts, { day: "2026-03-01", keys: ["task_overdue:a"] }, "2026-03-02"),
    ).toEqual([alerts[1]]);
    expect(alertsToAnnounce(alerts, { day: "2026-03-02", keys: [] }, "2026-03-02")).toBeNull();
  });

  it("writes the quoted day the way the app writes dates", () => {
    expect(
      alertText({ text: "Payment overdue: Nakuru Fresh (due 2026-03-02)", day: "2026-03-02" }),
    ).toBe("Payment overdue: Nakuru Fresh (due Mar 2, 2026)");
    expect(alertText({ text: "Low stock: Maize", day: "" })).toBe("Low stock: Maize");
  });
});
