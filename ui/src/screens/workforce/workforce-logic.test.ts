import { describe, expect, it } from "vitest";
import type { TaskRow, WorkerRow } from "@/lib/db";
import { effectiveStatus, readHours } from "./tasks-logic";
import { initials, matchesWorker, workerCount, workerStats } from "./workers-logic";

const worker = (fields: Partial<WorkerRow>): WorkerRow => ({
  id: "w",
  farm_id: "f",
  name: "Ama Mensah",
  email: null,
  phone: null,
  role: "Field Worker",
  status: "active",
  join_date: "2026-01-01",
  location: null,
  created_at: "",
  updated_at: "",
  ...fields,
});

const task = (fields: Partial<TaskRow>): TaskRow => ({
  id: "t",
  farm_id: "f",
  title: "Mend fence",
  description: null,
  status: "pending",
  priority: "medium",
  assigned_to: null,
  due_date: null,
  created_date: "2026-01-01",
  estimated_hours: 0,
  category: null,
  created_at: "",
  updated_at: "",
  ...fields,
});

// Mid-afternoon local time on 15 March 2026.
const now = new Date(2026, 2, 15, 15, 0);

describe("workers", () => {
  it("counts new workers by the join date's local year and month", () => {
    const stats = workerStats(
      [
        worker({ join_date: "2026-03-01", role: "Farm Manager" }),
        worker({ join_date: "2026-02-28", status: "inactive" }),
        worker({ join_date: "2025-03-10" }),
        worker({ join_date: "" }),
      ],
      now,
    );
    expect(stats).toEqual({ total: 4, active: 3, managers: 1, newThisMonth: 1 });
  });

  it("finds by name, e-mail or role regardless of case", () => {
    const manager = worker({ role: "Farm Manager" });
    const withMail = worker({ name: "Kofi", email: "kofi.b@farm.example" });
    const cases: [WorkerRow, string, boolean][] = [
      [manager, "manager", true],
      [manager, "MENSAH", true],
      [withMail, "b@farm", true],
      [withMail, "manager", false],
      [worker({}), "", true],
    ];
    for (const [row, search, expected] of cases) expect(matchesWorker(row, search)).toBe(expected);
  });

  it("shows initials and counts as people read them", () => {
    expect([initials("Ama Kofi Mensah"), initials("ama"), initials("")]).toEqual(["AK", "A", ""]);
    expect([workerCount(0), workerCount(1), workerCount(3)]).toEqual([
      "0 workers",
      "1 worker",
      "3 workers",
    ]);
  });
});

describe("tasks", () => {
  it("treats a task as overdue once its due day has begun, unless completed", () => {
    const cases: [Partial<TaskRow>, string][] = [
      [{ due_date: "2026-03-14" }, "overdue"],
      [{ due_date: "2026-03-15" }, "overdue"],
      [{ due_date: "2026-03-16" }, "pending"],
      [{ due_date: "2026-03-14", status: "in_progress" }, "overdue"],
      [{ due_date: "2026-03-01", status: "completed" }, "completed"],
      [{ due_date: "" }, "pending"],
      [{ due_date: null }, "pending"],
    ];
    for (const [fields, expected] of cases) {
      expect(effectiveStatus(task(fields), now), JSON.stringify(fields)).toBe(expected);
    }
  });

  it("reads the hours text as a number or 0", () => {
    expect(["2", "1.5", "", "abc", "-1"].map(readHours)).toEqual([2, 1.5, 0, 0, -1]);
  });
});
