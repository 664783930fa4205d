// Workers and tasks.
import { call, type ListPage, type Changes } from "./shared";
import type { DeletedEntryRef } from "./safety";

export type TaskStatus = "pending" | "in_progress" | "completed";

export interface TaskRow {
  id: string;
  farm_id: string;
  title: string;
  description: string | null;
  status: string;
  priority: string;
  assigned_to: string | null;
  due_date: string | null;
  created_date: string;
  estimated_hours: number;
  category: string | null;
  created_at: string;
  updated_at: string;
}

export interface NewTask {
  title: string;
  description?: string | null;
  status?: string;
  priority?: string;
  assigned_to?: string | null;
  due_date?: string | null;
  created_date?: string;
  estimated_hours?: number | string;
  category?: string | null;
}

/** The tasks screen's query: its search text and filters as the screen holds them. */
export interface TasksQuery {
  search: string;
  /** "all", a stored status or "overdue". */
  status: string;
  /** "all" or a stored priority. */
  priority: string;
  /** The page's local date (YYYY-MM-DD): tasks due by then are overdue. */
  today: string;
}

/** The tasks screen's cards, over every task of the farm. */
export interface TasksSummary {
  total: number;
  inProgress: number;
  completed: number;
  overdue: number;
}

export interface WorkerRow {
  id: string;
  farm_id: string;
  name: string;
  email: string | null;
  phone: string | null;
  role: string;
  status: string;
  join_date: string;
  location: string | null;
  created_at: string;
  updated_at: string;
}

export const workforceOperations = {
  getTasksByFarm: (farmId: string) => call<TaskRow[]>("getTasksByFarm", { farmId }),
  createTask: (farmId: string, task: NewTask) => call<TaskRow>("createTask", { farmId, task }),
  updateTask: (taskId: string, changes: Changes<TaskRow>) =>
    call<null>("updateTask", { taskId, changes }),
  deleteTask: (taskId: string) => call<DeletedEntryRef>("deleteTask", { taskId }),
  listTasksPage: (farmId: string, query: TasksQuery, offset?: number, limit?: number) =>
    call<ListPage<TaskRow, TasksSummary>>("listTasksPage", {
      farmId,
      ...query,
      offset,
      limit,
    }),
  getWorkersByFarm: (farmId: string) => call<WorkerRow[]>("getWorkersByFarm", { farmId }),
  createWorker: (
    farmId: string,
    name: string,
    email: string | null,
    phone: string | null,
    role: string,
    status: string,
    joinDate: string,
    location: string | null,
  ) =>
    call<WorkerRow>("createWorker", {
      farmId,
      name,
      email,
      phone,
      role,
      status,
      joinDate,
      location,
    }),
  updateWorker: (workerId: string, changes: Changes<WorkerRow>) =>
    call<null>("updateWorker", { workerId, changes }),
  deleteWorker: (workerId: string) => call<DeletedEntryRef>("deleteWorker", { workerId }),
};
