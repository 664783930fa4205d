// What the tasks screen derives from the loaded rows: the effective status, filters, figures.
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

export interface TaskFilter {
  search: string;
  status: string;
  priority: string;
}

export function filterTasks(tasks: readonly TaskRow[], filter: TaskFilter, now?: Date): TaskRow[] {
  const needle = filter.search.toLowerCase();
  return tasks.filter(
    (task) =>
      (!needle ||
        task.title.toLowerCase().includes(needle) ||
        (task.description ?? "").toLowerCase().includes(needle) ||
        (task.assigned_to ?? "").toLowerCase().includes(needle)) &&
      (filter.status === "all" || effectiveStatus(task, now) === filter.status) &&
      (filter.priority === "all" || task.priority === filter.priority),
  );
}

export function taskStats(tasks: readonly TaskRow[], now?: Date) {
  let inProgress = 0;
  let completed = 0;
  let overdue = 0;
  for (const task of tasks) {
    if (task.status === "in_progress") inProgress++;
    if (task.status === "completed") completed++;
    if (isOverdue(task, now)) overdue++;
  }
  return { total: tasks.length, inProgress, completed, overdue };
}

/** The form holds hours as text; anything that is not a number is no estimate. */
export function readHours(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}

/** "in_progress" -> "in progress": only the first underscore, as the toast words it. */
export const statusWords = (status: string) => status.replace("_", " ");
