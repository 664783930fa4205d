import { describe, expect, it } from "vitest";
import type { LivestockRow } from "@/lib/db";
import {
  ageText,
  daysUntil,
  formFromAnimal,
  freshForm,
  matchesFilters,
  recordFromForm,
  statistics,
  vaccinationList,
} from "./livestock-logic";

const NOW = new Date("2025-03-10T15:30:00Z");

function animal(fields: Partial<LivestockRow>): LivestockRow {
  return {
    ...recordFromForm(freshForm(NOW)),
    id: "a",
    farm_id: "f",
    created_at: NOW.toISOString(),
    updated_at: NOW.toISOString(),
    ...fields,
  };
}

describe("ageText", () => {
  it.each([
    ["2025-03-28", "Less than a month"],
    ["2025-04-02", "Less than a month"],
    ["2025-02-28", "1 months"],
    ["2024-04-01", "11 months"],
    ["2024-01-20", "1y 2m"],
    ["2023-03-31", "2 years"],
    ["", null],
    ["someday", null],
  ])("born %j reads %j", (birth, expected) => {
    expect(ageText(birth, NOW)).toBe(expected);
  });
});

describe("check-ups", () => {
  it.each([
    ["2025-03-17", 7, true],
    ["2025-03-18", 8, false],
    ["2025-03-10", 0, true],
    ["2025-03-01", -9, true],
  ])("next check-up %s is %i days away, counted: %s", (day, days, counted) => {
    expect(daysUntil(day, NOW.getTime())).toBe(days);
    expect(statistics([animal({ next_checkup_date: day })], NOW.getTime()).needCheckup).toBe(
      counted ? 1 : 0,
    );
  });

  it("ignores animals without a readable date", () => {
    const rows = [animal({ next_checkup_date: null }), animal({ next_checkup_date: "soon" })];
    expect(statistics(rows, NOW.getTime())).toEqual({
      total: 2,
      healthy: 2,
      pregnant: 0,
      needCheckup: 0,
    });
  });
});

describe("matchesFilters", () => {
  const all = { search: "", type: "all", health: "all" };
  const nameless = animal({ name: null, tag_number: null, breed: null, current_location: null });
  const tagged = animal({
    tag_number: "GH-204",
    breed: "Boer",
    type: "Goat",
    health_status: "sick",
  });

  it.each([
    ["empty search keeps an animal without name, tag, breed or location", nameless, all, true],
    ["a search never matches unset fields", nameless, { ...all, search: "a" }, false],
    ["search by tag, any case", tagged, { ...all, search: "gh-2" }, true],
    ["search by breed", tagged, { ...all, search: "boe" }, true],
    ["type filter", tagged, { ...all, type: "Goat" }, true],
    ["other type", tagged, { ...all, type: "Pig" }, false],
    ["health filter", tagged, { ...all, health: "healthy" }, false],
  ])("%s", (_what, row, filters, shown) => {
    expect(matchesFilters(row, filters)).toBe(shown);
  });
});

describe("the form", () => {
  it("stores trimmed text, NULL for empties, the sire as typed and unreadable numbers as 0", () => {
    const record = recordFromForm({
      ...freshForm(NOW),
      tag_number: "  ",
      name: " Bessie ",
      breeding_sire: " Duke ",
      weight: "abc",
      production_daily_average: "12.5",
      vaccinations: " Rabies, Brucellosis ",
    });
    expect(record).toMatchObject({
      tag_number: null,
      name: "Bessie",
      breed: null,
      birth_date: null,
      acquisition_date: "2025-03-10",
      breeding_sire: " Duke ",
      breeding_due_date: null,
      weight: 0,
      production_daily_average: 12.5,
      production_weekly_total: 0,
      vaccinations: "Rabies, Brucellosis",
      notes: null,
    });
    expect(vaccinationList(record.vaccinations)).toEqual(["Rabies", "Brucellosis"]);
  });

  it("fills the edit form from a row with the fresh fallbacks", () => {
    const form = formFromAnimal(
      animal({ gender: null, breeding_status: null, weight: null, production_weekly_total: 0 }),
      NOW,
    );
    expect(form).toMatchObject({
      gender: "female",
      breeding_status: "not breeding",
      weight: "",
      production_weekly_total: "0",
    });
    const full = animal({ breeding_status: "pregnant", breeding_due_date: "2025-06-01" });
    expect(recordFromForm(formFromAnimal(full, NOW))).toEqual(recordFromForm(formFromAnimal(full)));
  });
});
