// The option lists and badge colours of the workers and tasks screens.
import type { Tone } from "@/shell/components/badge";
import type { Option } from "@/shell/components/settings-controls";

export const ROLES = ["Farm Manager", "Crop Specialist", "Equipment Operator", "Field Worker"];

export const roleTone = (role: string): Tone =>
  (
    ({
      "Farm Manager": "blue",
      "Crop Specialist": "purple",
      "Equipment Operator": "orange",
      "Field Worker": "yellow",
    }) as Record<string, Tone>
  )[role] ?? "grey";

export const WORKER_STATUSES: Option[] = [
  { value: "active", label: "Active" },
  { value: "inactive", label: "Inactive" },
];

export const workerStatusTone = (status: string): Tone => (status === "active" ? "green" : "grey");

export const TASK_CATEGORIES = ["Maintenance", "Irrigation", "Harvesting", "Testing", "Planting"];

export const categoryTone = (category: string): Tone =>
  (
    ({
      Irrigation: "blue",
      Harvesting: "orange",
      Maintenance: "purple",
      Testing: "teal",
      Planting: "green",
    }) as Record<string, Tone>
  )[category] ?? "grey";

export const PRIORITIES: Option[] = [
  { value: "low", label: "Low" },
  { value: "medium", label: "Medium" },
  { value: "high", label: "High" },
];

export const priorityTone = (priority: string): Tone =>
  (({ high: "red", medium: "yellow", low: "green" }) as Record<string, Tone>)[priority] ?? "grey";

export const TASK_STATUSES: Option[] = [
  { value: "pending", label: "Pending" },
  { value: "in_progress", label: "In Progress" },
  { value: "completed", label: "Completed" },
];

export const taskStatusTone = (status: string): Tone =>
  (
    ({ pending: "yellow", in_progress: "blue", completed: "green", overdue: "red" }) as Record<
      string,
      Tone
    >
  )[status] ?? "grey";

export const STATUS_FILTERS: Option[] = [
  { value: "all", label: "All Status" },
  ...TASK_STATUSES,
  { value: "overdue", label: "Overdue" },
];

export const PRIORITY_FILTERS: Option[] = [
  { value: "all", label: "All Priority" },
  { value: "high", label: "High" },
  { value: "medium", label: "Medium" },
  { value: "low", label: "Low" },
];

export const UNASSIGNED = "Unassigned";
