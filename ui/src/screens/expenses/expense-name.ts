import { parseCalendarDate } from "@/lib/dates";
import type { ExpenseRow } from "@/lib/db";

/** How a confirmation names an expense: "Diesel, 12 Dec". */
export function expenseName(expense: Pick<ExpenseRow, "description" | "date">): string {
  const day = parseCalendarDate(expense.date);
  const when = day?.toLocaleDateString("en-GB", { day: "numeric", month: "short" });
  return when ? `${expense.description}, ${when}` : expense.description;
}
