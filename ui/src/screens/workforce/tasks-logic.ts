// What the tasks screen derives from a task row: the effective status and the words it shows.
// The host applies the same overdue rule when it filters and counts (listTasksPage).
import type { TaskRow } from "@/lib/db";
import { parseCalendarDate } from "@/lib/dates";

/** Overdue once the due day has begun: a task due today already counts. */
export function isOverdue(task: TaskRow, now: Date = new Date()): boolean {
  if (task.status === "completed" || !task.due_date) return false;
  const due = parseCalendarDate(task.due_date.slice(0, 10));
  return due !== null && due.getTime() < now.getTime();
}

export const effectiveStatus = (task: TaskRow, now?: Date): string =>
  isOverdue(task, now) ? "overdue" : task.status;

/** The form holds hours as text; anything that is not a number is no estimate. */
export function readHours(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}

/** "in_progress" -> "in progress": only the first underscore, as the toast words it. */
export const statusWords = (status: string) => status.replace("_", " ");
