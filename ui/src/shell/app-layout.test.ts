import { describe, expect, it } from "vitest";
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
      "Reports",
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
