import { describe, expect, it } from "vitest";
import { INITIAL_FORM, formFromSettings, settingsChanges } from "./farm-settings-form";

describe("settingsChanges", () => {
  it.each([
    // field, typed text, stored column, stored value
    ["breakDuration", "0", "break_duration", 60],
    ["breakDuration", "", "break_duration", 60],
    ["breakDuration", "45.9", "break_duration", 45],
    ["paymentTerms", "0", "payment_terms", 30],
    ["paymentTerms", "14", "payment_terms", 14],
    ["overtimeRate", "", "overtime_rate", 1.5],
    ["overtimeRate", "0", "overtime_rate", 1.5],
    ["overtimeRate", "2.25", "overtime_rate", 2.25],
    ["taxRate", "0", "tax_rate", 0],
    ["taxRate", "", "tax_rate", 0],
    ["taxRate", "12.5", "tax_rate", 12.5],
  ] as const)("%s typed as %j stores %s = %j", (field, typed, column, stored) => {
    const changes = settingsChanges({ ...INITIAL_FORM, [field]: typed }, "crop");
    expect(changes[column]).toBe(stored);
  });

  it("sends the other farm type's settings present but empty", () => {
    const crop = settingsChanges(INITIAL_FORM, "crop");
    expect(crop).toMatchObject({
      planting_schedule: "spring",
      irrigation_mode: "automatic",
      feeding_schedule: "",
      breeding_program: "",
    });
    const livestock = settingsChanges(INITIAL_FORM, "livestock");
    expect(livestock).toMatchObject({
      planting_schedule: "",
      irrigation_mode: "",
      feeding_schedule: "3times",
      breeding_program: "seasonal",
    });
  });

  it("stores typed codes with the CUSTOM: prefix, an empty one included", () => {
    const form = {
      ...INITIAL_FORM,
      currency: "custom",
      customCurrency: "NGN",
      feedingSchedule: "custom",
      customFeedingSchedule: "",
    };
    const changes = settingsChanges(form, "livestock");
    expect(changes.currency).toBe("CUSTOM:NGN");
    expect(changes.feeding_schedule).toBe("CUSTOM:");
  });
});

describe("formFromSettings", () => {
  it("reads custom values back into the custom option and its text", () => {
    const form = formFromSettings({ currency: "CUSTOM:XYZ", feeding_schedule: "CUSTOM:5 times" });
    expect(form).toMatchObject({
      currency: "custom",
      customCurrency: "XYZ",
      feedingSchedule: "custom",
      customFeedingSchedule: "5 times",
    });
  });

  it("reads a custom code that is a real currency as that currency", () => {
    expect(formFromSettings({ currency: "CUSTOM:kes" })).toMatchObject({
      currency: "KES",
      customCurrency: "",
    });
  });

  it("offers the farm's area unit, from its measurement system when unset", () => {
    expect(formFromSettings({ measurement_unit: "imperial" }).areaUnit).toBe("acres");
    expect(formFromSettings({ measurement_unit: "metric" }).areaUnit).toBe("hectares");
    expect(formFromSettings({ area_unit: "sq_m", measurement_unit: "imperial" }).areaUnit).toBe(
      "sq_m",
    );
    expect(settingsChanges({ ...INITIAL_FORM, areaUnit: "acres" }, "crop").area_unit).toBe("acres");
  });

  it("fills empty farm-type settings with their defaults and numbers as text", () => {
    const form = formFromSettings({
      currency: "USD",
      planting_schedule: null,
      irrigation_mode: null,
      feeding_schedule: null,
      breeding_program: null,
      break_duration: 45,
      overtime_rate: 2,
      tax_rate: 0,
      payment_terms: 14,
      weather_alerts: 0,
      harvest_reminders: true,
    });
    expect(form).toMatchObject({
      currency: "USD",
      customCurrency: "",
      plantingSchedule: "spring",
      irrigationMode: "automatic",
      feedingSchedule: "3times",
      breedingProgram: "seasonal",
      breakDuration: "45",
      overtimeRate: "2",
      taxRate: "0",
      paymentTerms: "14",
    });
    expect(form.switches.weather_alerts).toBe(false);
    expect(form.switches.harvest_reminders).toBe(true);
  });
});
