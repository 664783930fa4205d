// What the expenses screen computes from the loaded rows: filters, sums, the month-on-month
// change and the category breakdown.
import type { ExpenseRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";

/** The comma-separated tags, trimmed, without empty pieces. */
export function tagsOf(expense: Pick<ExpenseRow, "tags">): string[] {
  return (expense.tags ?? "")
    .split(",")
    .map((tag) => tag.trim())
    .filter(Boolean);
}

/** "YYYY-MM" of the month `offset` months from the one `now` falls in (local calendar). */
export function monthKey(now: Date, offset = 0): string {
  const day = new Date(now.getFullYear(), now.getMonth() + offset, 1);
  return todayLocal(day).slice(0, 7);
}

export interface ExpenseFilter {
  search: string;
  category: string;
  status: string;
  period: string;
}

export function filterExpenses(
  expenses: readonly ExpenseRow[],
  { search, category, status, period }: ExpenseFilter,
  now: Date = new Date(),
): ExpenseRow[] {
  const needle = search.toLowerCase();
  const month = period === "last_month" ? monthKey(now, -1) : monthKey(now);
  return expenses.filter((expense) => {
    if (category !== "all" && expense.category !== category) return false;
    if (status !== "all" && expense.status !== status) return false;
    const date = expense.date ?? "";
    if ((period === "this_month" || period === "last_month") && date.slice(0, 7) !== month) {
      return false;
    }
    if (period === "this_year" && date.slice(0, 4) !== String(now.getFullYear())) return false;
    if (!needle) return true;
    return (
      expense.description.toLowerCase().includes(needle) ||
      (expense.vendor ?? "").toLowerCase().includes(needle) ||
      tagsOf(expense).some((tag) => tag.toLowerCase().includes(needle))
    );
  });
}

const amountOf = (expense: ExpenseRow) => Number(expense.amount) || 0;

export function expenseSums(listed: readonly ExpenseRow[]) {
  let total = 0;
  let paid = 0;
  let pending = 0;
  for (const expense of listed) {
    const amount = amountOf(expense);
    total += amount;
    if (expense.status === "paid") paid += amount;
    if (expense.status === "pending") pending += amount;
  }
  return { total, paid, pending };
}

/** This month against the previous one, over every expense; 0 without a previous month. */
export function monthlyChange(all: readonly ExpenseRow[], now: Date = new Date()): number {
  const current = monthKey(now);
  const previous = monthKey(now, -1);
  let thisMonth = 0;
  let lastMonth = 0;
  for (const expense of all) {
    const month = (expense.date ?? "").slice(0, 7);
    if (month === current) thisMonth += amountOf(expense);
    else if (month === previous) lastMonth += amountOf(expense);
  }
  return lastMonth > 0 ? ((thisMonth - lastMonth) / lastMonth) * 100 : 0;
}

export const formatChange = (change: number) => `${change >= 0 ? "+" : ""}${change.toFixed(1)}%`;

export interface CategoryShare {
  category: string;
  total: number;
  share: number;
}

/** One line per category of the listed expenses, largest total first. */
export function categoryBreakdown(listed: readonly ExpenseRow[]): CategoryShare[] {
  const totals = new Map<string, number>();
  let all = 0;
  for (const expense of listed) {
    totals.set(expense.category, (totals.get(expense.category) ?? 0) + amountOf(expense));
    all += amountOf(expense);
  }
  return [...totals]
    .map(([category, total]) => ({ category, total, share: all > 0 ? (total / all) * 100 : 0 }))
    .sort((a, b) => b.total - a.total);
}
