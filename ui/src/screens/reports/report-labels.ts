// Words the reports show for stored codes, the same on screen, on paper and in CSV files.
import type { InputLogRow } from "@/lib/db";
import { humanize } from "@/lib/format";

export const UNLINKED_LABEL = "Not linked to a cycle or animal";

/** Expense categories are stored as shown; stock categories in lower case ("fertilizers"). */
export function categoryLabel(category: string | null | undefined): string {
  const text = humanize(category).trim();
  return text ? text.charAt(0).toUpperCase() + text.slice(1) : "Uncategorized";
}

const RECORD_LABELS: Record<string, string> = {
  treatments: "Treatment",
  fertilize: "Fertilization",
  planting: "Planting",
  irrigation: "Irrigation",
};

/** What the input log calls a row: its record's kind, or the cycle's start for stock used then. */
export function recordLabel(row: Pick<InputLogRow, "recordId" | "recordType">): string {
  if (row.recordId === null) return "Cycle start";
  return RECORD_LABELS[row.recordType] ?? categoryLabel(row.recordType);
}

const monthFormat = new Intl.DateTimeFormat("en-US", { month: "short", year: "numeric" });

/** "2026-01" -> "Jan 2026". */
export function monthLabel(month: string): string {
  const [year, index] = month.split("-").map(Number);
  if (!year || !index) return month;
  return monthFormat.format(new Date(year, index - 1, 1));
}
