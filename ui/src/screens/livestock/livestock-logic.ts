// What the register computes for its cards and forms: whether a filter is on, ages, days to a
// date, and the form's text turned into a stored record and back. The host filters the list and
// counts the statistic cards.
import type { LivestockRecord, LivestockRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { NO_PRODUCTION, NOT_BREEDING } from "./livestock-options";
import { pluralise } from "@/lib/plural";

const DAY_MS = 86_400_000;
export const CHECKUP_WINDOW_DAYS = 7;
export const ALL = "all";

/** Whole days from now to the start (local midnight) of a YYYY-MM-DD day, rounded up; null if unreadable. */
export function daysUntil(day: string | null | undefined, now: number = Date.now()): number | null {
  if (!day) return null;
  const start = Date.parse(`${day.slice(0, 10)}T00:00:00`);
  // `|| 0` turns the -0 of today's date into 0, which reads well on a card.
  return Number.isNaN(start) ? null : Math.ceil((start - now) / DAY_MS) || 0;
}

/** "Less than a month", "5 months", "2 years", "1y 2m": calendar months, the day ignored. */
export function ageText(
  birthDate: string | null | undefined,
  now: Date = new Date(),
): string | null {
  const match = /^(\d{4})-(\d{2})/.exec(birthDate ?? "");
  if (!match) return null;
  const months =
    (now.getFullYear() - Number(match[1])) * 12 + (now.getMonth() + 1 - Number(match[2]));
  if (months < 1) return "Less than a month";
  if (months < 12) return pluralise(months, "month");
  const years = Math.floor(months / 12);
  const rest = months % 12;
  return rest > 0 ? `${years}y ${rest}m` : pluralise(years, "year");
}

export interface Filters {
  search: string;
  type: string;
  health: string;
}

export function isFiltering(filters: Filters): boolean {
  return filters.search !== "" || filters.type !== ALL || filters.health !== ALL;
}

export function cardTitle(animal: LivestockRow): string {
  return animal.name || `Animal #${animal.tag_number ?? ""}`;
}

/** The comma-separated list as trimmed entries, empty ones dropped. */
export function vaccinationList(vaccinations: string | null | undefined): string[] {
  return (vaccinations ?? "")
    .split(",")
    .map((entry) => entry.trim())
    .filter(Boolean);
}

/** The add and edit form: every control's text. */
export interface AnimalForm {
  tag_number: string;
  name: string;
  type: string;
  breed: string;
  gender: string;
  birth_date: string;
  acquisition_date: string;
  acquisition_type: string;
  weight: string;
  weight_unit: string;
  health_status: string;
  vaccination_status: string;
  last_checkup_date: string;
  next_checkup_date: string;
  breeding_status: string;
  breeding_due_date: string;
  breeding_sire: string;
  production_type: string;
  production_daily_average: string;
  production_weekly_total: string;
  current_location: string;
  vaccinations: string;
  notes: string;
}

export function freshForm(now: Date = new Date()): AnimalForm {
  return {
    tag_number: "",
    name: "",
    type: "Cattle",
    breed: "",
    gender: "female",
    birth_date: "",
    acquisition_date: todayLocal(now),
    acquisition_type: "purchased",
    weight: "",
    weight_unit: "kg",
    health_status: "healthy",
    vaccination_status: "up_to_date",
    last_checkup_date: "",
    next_checkup_date: "",
    breeding_status: NOT_BREEDING,
    breeding_due_date: "",
    breeding_sire: "",
    production_type: NO_PRODUCTION,
    production_daily_average: "",
    production_weekly_total: "",
    current_location: "",
    vaccinations: "",
    notes: "",
  };
}

const numberText = (value: number | null) => (value === null ? "" : String(value));

export function formFromAnimal(animal: LivestockRow, now: Date = new Date()): AnimalForm {
  const fresh = freshForm(now);
  return {
    tag_number: animal.tag_number ?? "",
    name: animal.name ?? "",
    type: animal.type || fresh.type,
    breed: animal.breed ?? "",
    gender: animal.gender || fresh.gender,
    birth_date: animal.birth_date ?? "",
    acquisition_date: animal.acquisition_date || fresh.acquisition_date,
    acquisition_type: animal.acquisition_type || fresh.acquisition_type,
    weight: numberText(animal.weight),
    weight_unit: animal.weight_unit || fresh.weight_unit,
    health_status: animal.health_status || fresh.health_status,
    vaccination_status: animal.vaccination_status || fresh.vaccination_status,
    last_checkup_date: animal.last_checkup_date ?? "",
    next_checkup_date: animal.next_checkup_date ?? "",
    breeding_status: animal.breeding_status || fresh.breeding_status,
    breeding_due_date: animal.breeding_due_date ?? "",
    breeding_sire: animal.breeding_sire ?? "",
    production_type: animal.production_type || fresh.production_type,
    production_daily_average: numberText(animal.production_daily_average),
    production_weekly_total: numberText(animal.production_weekly_total),
    current_location: animal.current_location ?? "",
    vaccinations: animal.vaccinations ?? "",
    notes: animal.notes ?? "",
  };
}

/** Add only: an animal needs a name or a tag number to be told apart. */
export function missingIdentity(form: AnimalForm): boolean {
  return form.tag_number.trim() === "" && form.name.trim() === "";
}

const trimmedOrNull = (text: string) => text.trim() || null;
const orNull = (text: string) => text || null;
const decimal = (text: string) => {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
};

// Fields hidden by the breeding or production choice are written too: switching a pregnant
// animal to "breeding" keeps its due date and sire.
export function recordFromForm(form: AnimalForm): LivestockRecord {
  return {
    type: form.type,
    breed: trimmedOrNull(form.breed),
    tag_number: trimmedOrNull(form.tag_number),
    name: trimmedOrNull(form.name),
    gender: form.gender,
    birth_date: orNull(form.birth_date),
    acquisition_date: form.acquisition_date,
    acquisition_type: form.acquisition_type,
    weight: decimal(form.weight),
    weight_unit: form.weight_unit,
    health_status: form.health_status,
    vaccination_status: form.vaccination_status,
    last_checkup_date: orNull(form.last_checkup_date),
    next_checkup_date: orNull(form.next_checkup_date),
    breeding_status: form.breeding_status,
    breeding_due_date: orNull(form.breeding_due_date),
    breeding_sire: orNull(form.breeding_sire),
    production_type: form.production_type,
    production_daily_average: decimal(form.production_daily_average),
    production_weekly_total: decimal(form.production_weekly_total),
    current_location: trimmedOrNull(form.current_location),
    vaccinations: trimmedOrNull(form.vaccinations),
    notes: trimmedOrNull(form.notes),
  };
}

/**
 * The form for the next animal after "Save and add another": what a group of animals shares
 * (type, breed, dates, statuses, location) stays; what tells one animal from the next is cleared.
 */
export function nextAnimalForm(form: AnimalForm): AnimalForm {
  return {
    ...form,
    tag_number: "",
    name: "",
    birth_date: "",
    weight: "",
    breeding_sire: "",
    notes: "",
  };
}
