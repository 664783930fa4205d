// The dashboard's and the farm details screen's figures.
import { call } from "./shared";
import type { TaskRow } from "./workforce";

/** Planted area of active cycles in one unit. */
export interface AreaInUnit {
  unit: string;
  area: number;
  cycles: number;
}

/** The most used unit's total, and the other units' totals beside it. */
export interface ActiveArea extends AreaInUnit {
  others: AreaInUnit[];
}

/** The dashboard's figures, counted in one call. */
export interface FarmSummary {
  workers: number;
  pendingTasks: number;
  inventoryItems: number;
  monthlyExpenses: number;
  activeCrops: number;
  livestock: number;
  equipment: number;
  recentTasks: TaskRow[];
  currency: string;
  activeArea: ActiveArea | null;
}

export interface NamedFigure {
  name: string;
  value: number;
}

/** The farm details screen's figures, computed from the farm's records. */
export interface FarmDetailsFigures {
  currency: string;
  totalRevenue: number;
  activeTasks: number;
  inventoryItems: number;
  workers: number;
  inventoryAddedThisMonth: number;
  workersJoinedThisMonth: number;
  monthly: { month: string; revenue: number; expenses: number; profit: number }[];
  cropArea: {
    unit: string;
    slices: { name: string; area: number }[];
    others: AreaInUnit[];
  } | null;
  weeklyTasks: { weekStart: string; completed: number; pending: number }[];
  livestockByType: NamedFigure[];
  livestockByHealth: NamedFigure[];
  milk: { total: number; byType: NamedFigure[] };
  inventoryLevels: { item: string; unit: string; current: number; optimal: number }[];
  recentActivity: { kind: string; subject: string | null; at: string }[];
}

export const dashboardOperations = {
  /** `month` is the user's current month ("YYYY-MM"). */
  getFarmSummary: (farmId: string, month?: string) =>
    call<FarmSummary>("getFarmSummary", { farmId, month }),
  /** `today` is the user's calendar day ("YYYY-MM-DD"). */
  getFarmDetailsFigures: (farmId: string, today?: string) =>
    call<FarmDetailsFigures>("getFarmDetailsFigures", { farmId, today }),
};
