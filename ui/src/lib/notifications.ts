// Desktop notifications through the page's Notification object, which the host bridge replaces
// so that every call reaches the host's notification service.
import { isBeforeToday, toCalendarDate } from "./dates";
import { invoke } from "./ipc";

function notificationApi(): typeof Notification | undefined {
  return typeof window !== "undefined" ? window.Notification : undefined;
}

/** The page's own answer when it is decided, otherwise the host's. */
export async function isPermissionGranted(): Promise<boolean> {
  const api = notificationApi();
  if (api && api.permission !== "default") return api.permission === "granted";
  return (await invoke<boolean>("plugin:notification|is_permission_granted")) === true;
}

export async function requestPermission(): Promise<boolean> {
  const api = notificationApi();
  if (!api) return false;
  return (await api.requestPermission()) === "granted";
}

export function sendNotification(title: string, body: string): void {
  const api = notificationApi();
  if (api) new api(title, { body });
}

export interface TaskLike {
  status: string | null;
  due_date: string | null;
}

/**
 * The reminder text for a farm's tasks, or null when nothing is open. Only days before today
 * count as overdue: a task due today is still on time here.
 */
export function taskReminderBody(tasks: TaskLike[], now: Date = new Date()): string | null {
  const active = tasks.filter((task) => task.status !== "completed");
  const overdue = active.filter((task) => isBeforeToday(task.due_date, now)).length;
  return reminderText(active.length, overdue);
}

/** The reminder text for `open` tasks not completed, `overdue` of them due before today. */
export function reminderText(open: number, overdue: number): string | null {
  if (open === 0) return null;
  const body = `You have ${open} active task(s) remaining.`;
  return overdue > 0 ? `${body} (${overdue} overdue)` : body;
}

/**
 * The day to hand the host's task figures as "today" so that their overdue count holds only
 * tasks due before the local today, as the reminder counts them (the tasks screen also counts
 * tasks due today).
 */
export function reminderCutoff(now: Date = new Date()): string {
  return toCalendarDate(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1));
}
