import { describe, expect, it } from "vitest";
import { reminderCutoff, taskReminderBody } from "@/lib/notifications";
import type { Farm } from "@/state/farm-store";
import { activeNavUrl, canCreateFarms, initials, navigationItems } from "./app-layout";

const farm = (permissionType: string) => ({ permissions: { permissionType } }) as unknown as Farm;

describe("layout rules", () => {
  it.each([
    ["Ama Kofi Mensah", "AK"],
    ["ama", "A"],
    ["", "U"],
    [null, "U"],
  ])("initials of %s are %s", (name, expected) => {
    expect(initials(name)).toBe(expected);
  });

  it("shows Crops to crop farms, Livestock to livestock farms and both to mixed farms", () => {
    const titles = (type: string | null) =>
      navigationItems(type === null ? null : { farmType: type }).map((item) => item.title);
    const common = [
      "Dashboard",
      "Farms",
      "Workers",
      "Tasks",
      "Inventory",
      "Equipment",
      "Expenses",
      "Sales",
    ];
    expect(titles(null)).toEqual(common);
    expect(titles("crop")).toEqual([...common, "Crops"]);
    expect(titles("livestock")).toEqual([...common, "Livestock"]);
    expect(titles("mixed")).toEqual([...common, "Crops", "Livestock"]);
  });

  it.each([
    ["/farms/f1/crops/c1", "crop", "/crops"],
    ["/farms/f1/crops", "crop", "/crops"],
    ["/inventory/i1", "crop", "/inventory"],
    ["/farms/f1/settings", "crop", "/farms"],
    ["/farms/f1/crops/c1", "livestock", "/farms"],
    ["/trace/lot/x", "crop", null],
  ])("highlights for %s on a %s farm: %s", (pathname, farmType, url) => {
    expect(activeNavUrl(pathname, navigationItems({ farmType }))).toBe(url);
  });

  it("offers Add Farm to owners and to people without farms", () => {
    expect(canCreateFarms([])).toBe(true);
    expect(canCreateFarms([farm("WORKER"), farm("OWNER")])).toBe(true);
    expect(canCreateFarms([farm("MANAGER"), farm("WORKER"), farm("VIEWER")])).toBe(false);
  });
});

describe("task reminder", () => {
  const now = new Date(2026, 0, 15, 9, 0);
  it("counts open tasks and only earlier days as overdue", () => {
    expect(
      taskReminderBody(
        [
          { status: "pending", due_date: "2026-01-14" },
          { status: "in_progress", due_date: "2026-01-15" },
          { status: "pending", due_date: null },
          { status: "completed", due_date: "2026-01-01" },
        ],
        now,
      ),
    ).toBe("You have 3 active task(s) remaining. (1 overdue)");
    expect(taskReminderBody([{ status: "pending", due_date: "2026-01-15" }], now)).toBe(
      "You have 1 active task(s) remaining.",
    );
    expect(taskReminderBody([{ status: "completed", due_date: null }], now)).toBeNull();
  });

  it("asks the host's figures for tasks due before the local today", () => {
    // The host counts tasks due on or before the day it is given.
    expect(reminderCutoff(now)).toBe("2026-01-14");
    expect(reminderCutoff(new Date(2026, 0, 1, 0, 30))).toBe("2025-12-31");
    expect(reminderCutoff(new Date(2024, 2, 1, 23, 59))).toBe("2024-02-29");
  });
});
