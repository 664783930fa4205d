// The periods a report covers: the farm's season (its fiscal year), the calendar year, the last
// calendar year, or two days the person picks. Days are YYYY-MM-DD and both ends count.
import { formatDisplayDate } from "@/lib/format";
import { parseCalendarDate } from "@/lib/dates";

export type PeriodKind = "season" | "year" | "lastYear" | "custom";

export interface Period {
  from: string;
  to: string;
}

export const PERIOD_OPTIONS: { value: PeriodKind; label: string }[] = [
  { value: "season", label: "This Season" },
  { value: "year", label: "This Year" },
  { value: "lastYear", label: "Last Year" },
  { value: "custom", label: "Custom" },
];

export const isPeriodKind = (value: string | null): value is PeriodKind =>
  PERIOD_OPTIONS.some((option) => option.value === value);

const MONTHS = [
  "january",
  "february",
  "march",
  "april",
  "may",
  "june",
  "july",
  "august",
  "september",
  "october",
  "november",
  "december",
];

/** The month (0–11) a fiscal year starts in, from the setting ("april"); January when unknown. */
export function fiscalStartMonth(setting: string | null | undefined): number {
  const month = MONTHS.indexOf((setting ?? "").trim().toLowerCase());
  return month < 0 ? 0 : month;
}

const pad = (value: number) => String(value).padStart(2, "0");
const day = (year: number, month: number, date: number) => {
  // Date rolls months and years over, so "the day before the next start" is plain arithmetic.
  const value = new Date(year, month, date);
  return `${value.getFullYear()}-${pad(value.getMonth() + 1)}-${pad(value.getDate())}`;
};

/**
 * The period of a preset for `today` (YYYY-MM-DD). The season is the twelve months from the
 * fiscal start month that contain today: a start later in the year than today's month began
 * last year.
 */
export function presetPeriod(
  kind: Exclude<PeriodKind, "custom">,
  today: string,
  fiscalYearStart: string | null | undefined,
): Period {
  const [year, month] = today.split("-").map(Number);
  if (kind === "year") return { from: `${year}-01-01`, to: `${year}-12-31` };
  if (kind === "lastYear") return { from: `${year - 1}-01-01`, to: `${year - 1}-12-31` };
  const start = fiscalStartMonth(fiscalYearStart);
  const first = month - 1 >= start ? year : year - 1;
  return { from: day(first, start, 1), to: day(first + 1, start, 0) };
}

/** Why two picked days make no period, or null when they do. */
export function customPeriodProblem(from: string, to: string): string | null {
  if (!from || !to) return "Choose both a start and an end date.";
  if (!parseCalendarDate(from) || !parseCalendarDate(to)) return "Enter real calendar dates.";
  if (from > to) return "The start date must be on or before the end date.";
  return null;
}

/** "Jan 1, 2026 – Dec 31, 2026". */
export function periodLabel(period: Period): string {
  return `${formatDisplayDate(period.from)} – ${formatDisplayDate(period.to)}`;
}
