// Calendar days travel as YYYY-MM-DD text. They are read as local midnight so that a stored day
// is shown as that same day in every time zone.
import { format } from "date-fns";

const CALENDAR_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

function pad(value: number): string {
  return String(value).padStart(2, "0");
}

/** YYYY-MM-DD of a Date in the local calendar. */
export function toCalendarDate(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** YYYY-MM-DD text -> local midnight of that day; null for anything else. */
export function parseCalendarDate(value: string | null | undefined): Date | null {
  const match = CALENDAR_DAY.exec(value ?? "");
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) {
    return null;
  }
  return date;
}

/** A calendar date or a timestamp as a Date; null when unreadable. */
export function parseDisplayDate(value: string | Date): Date | null {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  if (CALENDAR_DAY.test(value)) return parseCalendarDate(value);
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

/**
 * Today in the person's local calendar, YYYY-MM-DD: the one "today" of the interface, for form
 * defaults and every check that depends on the day (overdue, this month, new this month).
 */
export function todayLocal(now: Date = new Date()): string {
  return toCalendarDate(now);
}

/** The current instant as 24-character ISO-8601 UTC text. */
export function nowIso(now: Date = new Date()): string {
  return now.toISOString();
}

/** "January 5th, 2026": the date picker's long form. */
export function formatLongDate(value: string | Date | null | undefined): string {
  if (!value) return "";
  const date = value instanceof Date ? value : parseCalendarDate(value);
  return date ? format(date, "PPP") : "";
}

/** True when a YYYY-MM-DD day lies strictly before today's local date. */
export function isBeforeToday(day: string | null | undefined, now: Date = new Date()): boolean {
  if (!day) return false;
  const date = parseCalendarDate(day.slice(0, 10));
  return date !== null && toCalendarDate(date) < todayLocal(now);
}
