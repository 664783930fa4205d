import { describe, expect, it } from "vitest";
import type { LivestockRow } from "@/lib/db";
import {
  ageText,
  daysUntil,
  formFromAnimal,
  freshForm,
  recordFromForm,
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
    ["2025-02-28", "1 month"],
    ["2024-04-01", "11 months"],
    ["2024-01-20", "1y 2m"],
    ["2023-03-31", "2 years"],
    ["", null],
    ["someday", null],
  ])("born %j reads %j", (birth, expected) => {
    expect(ageText(birth, NOW)).toBe(expected);
  });
});

describe("daysUntil", () => {
  it.each([
    ["2025-03-17", 7],
    ["2025-03-18", 8],
    ["2025-03-10", 0],
    ["2025-03-01", -9],
    ["2025-03-17T23:30:00Z", 7],
    [null, null],
    ["soon", null],
  ])("%j is %j days away", (day, days) => {
    expect(daysUntil(day, NOW.getTime())).toBe(days);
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
