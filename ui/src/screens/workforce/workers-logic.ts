// What the workers screen computes from the loaded rows.
import type { WorkerRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";

export function matchesWorker(worker: WorkerRow, search: string): boolean {
  const needle = search.toLowerCase();
  if (!needle) return true;
  return (
    worker.name.toLowerCase().includes(needle) ||
    (worker.email ?? "").toLowerCase().includes(needle) ||
    worker.role.toLowerCase().includes(needle)
  );
}

export interface WorkerStats {
  total: number;
  active: number;
  managers: number;
  newThisMonth: number;
}

export function workerStats(workers: readonly WorkerRow[], now: Date = new Date()): WorkerStats {
  const month = todayLocal(now).slice(0, 7);
  let active = 0;
  let managers = 0;
  let newThisMonth = 0;
  for (const worker of workers) {
    if (worker.status === "active") active++;
    if (worker.role === "Farm Manager") managers++;
    if (worker.join_date && worker.join_date.slice(0, 7) === month) newThisMonth++;
  }
  return { total: workers.length, active, managers, newThisMonth };
}

/** "Ama Kofi Mensah" -> "AK". */
export function initials(name: string): string {
  return name
    .split(" ")
    .map((part) => part.charAt(0))
    .join("")
    .toUpperCase()
    .slice(0, 2);
}

export const workerCount = (count: number) => `${count} worker${count === 1 ? "" : "s"}`;
