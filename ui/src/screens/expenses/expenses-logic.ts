// What the expenses screen works out from the figures the host sums: the month-on-month change
// and each category's share. The list itself is filtered and summed on the host.
import type { ExpenseListSummary, ExpenseRow } from "@/lib/db";

/** The comma-separated tags, trimmed, without empty pieces. */
export function tagsOf(expense: Pick<ExpenseRow, "tags">): string[] {
  return (expense.tags ?? "")
    .split(",")
    .map((tag) => tag.trim())
    .filter(Boolean);
}

/** The figures shown before the first page arrives, or when it never does. */
export const NO_EXPENSES: ExpenseListSummary = {
  total: 0,
  paid: 0,
  pending: 0,
  thisMonth: 0,
  lastMonth: 0,
  categories: [],
};

/** This month's total against the previous month's, in percent; 0 without a previous month. */
export function monthlyChange(thisMonth: number, lastMonth: number): number {
  return lastMonth > 0 ? ((thisMonth - lastMonth) / lastMonth) * 100 : 0;
}

export const formatChange = (change: number) => `${change >= 0 ? "+" : ""}${change.toFixed(1)}%`;

export interface CategoryShare {
  category: string;
  total: number;
  share: number;
}

/** Each category's share of `all`, the total of the listed expenses, in the host's order. */
export function categoryBreakdown(
  lines: readonly { category: string; total: number }[],
  all: number,
): CategoryShare[] {
  return lines.map(({ category, total }) => ({
    category,
    total,
    share: all > 0 ? (total / all) * 100 : 0,
  }));
}
