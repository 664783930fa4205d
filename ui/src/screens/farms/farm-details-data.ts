// The farm details analytics: the figure cards and chart panels built from the figures the
// host computes from the farm's own records. A panel with nothing to draw says which records
// would fill it instead of drawing anything.
import type { FarmDetailsFigures } from "@/lib/db";
import { keepsCrops, keepsLivestock } from "@/lib/farm-kinds";
import { formatCurrency, humanize } from "@/lib/format";
import { parseCalendarDate } from "@/lib/dates";
import { unknownPlots } from "@/lib/units";

export type ChartKind = "bar" | "line" | "pie";

export interface SeriesStyle {
  label: string;
  color: string;
}

export type SeriesConfig = Record<string, SeriesStyle>;

export interface BarSeries {
  dataKey: string;
  fill: string;
}

export interface LineSeries {
  dataKey: string;
  stroke: string;
}

export interface ChartOptions {
  xAxisKey?: string;
  bars?: BarSeries[];
  lines?: LineSeries[];
  /** Counts: the value axis shows whole numbers only. */
  wholeNumbers?: boolean;
}

export type ChartRow = Record<string, string | number>;

export interface ChartPanel {
  id: string;
  title: string;
  description: string;
  kind: ChartKind;
  data: ChartRow[];
  options: ChartOptions;
  /** Shown instead of the chart when the records hold nothing to draw. */
  empty: { title: string; text: string } | null;
  /** A line under the chart, e.g. areas in other units that the pie leaves out. */
  note?: string;
  withMilkIcon?: boolean;
}

// Four distinct colours for series without a colour of their own: violet, green, amber, orange.
export const CHART_PALETTE = ["#8b5cf6", "#22c55e", "#f59e0b", "#f97316"] as const;

export const SERIES_CONFIG: SeriesConfig = {
  revenue: { label: "Revenue", color: CHART_PALETTE[0] },
  expenses: { label: "Expenses", color: CHART_PALETTE[3] },
  profit: { label: "Profit", color: CHART_PALETTE[1] },
  completed: { label: "Completed", color: CHART_PALETTE[1] },
  pending: { label: "Pending", color: CHART_PALETTE[2] },
  current: { label: "Current Level", color: CHART_PALETTE[0] },
  optimal: { label: "Optimal Level", color: CHART_PALETTE[1] },
  healthy: { label: "Healthy", color: "#16a34a" },
  sick: { label: "Sick", color: "#dc2626" },
  production: { label: "Production", color: CHART_PALETTE[0] },
  target: { label: "Target", color: CHART_PALETTE[2] },
  animals: { label: "Animals", color: CHART_PALETTE[0] },
};

const colorOf = (key: string): string => SERIES_CONFIG[key]?.color ?? CHART_PALETTE[0];
const bars = (...keys: string[]): BarSeries[] =>
  keys.map((dataKey) => ({ dataKey, fill: colorOf(dataKey) }));
const lines = (...keys: string[]): LineSeries[] =>
  keys.map((dataKey) => ({ dataKey, stroke: colorOf(dataKey) }));
const HEALTH_COLORS: Record<string, string> = {
  healthy: "#16a34a",
  sick: "#dc2626",
  injured: "#f97316",
  quarantine: "#f59e0b",
};

const numberFormat = new Intl.NumberFormat("en-US", { maximumFractionDigits: 2 });
export const formatNumber = (value: number): string => numberFormat.format(value);

const monthFormat = new Intl.DateTimeFormat("en-US", { month: "short" });
const dayFormat = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" });

/** "2026-05" -> "May". */
export function monthLabel(month: string): string {
  const date = parseCalendarDate(`${month}-01`);
  return date ? monthFormat.format(date) : month;
}

/** "2026-05-18" -> "May 18". */
export function weekLabel(weekStart: string): string {
  const date = parseCalendarDate(weekStart);
  return date ? dayFormat.format(date) : weekStart;
}

const pieRows = (rows: { name: string; value: number }[]): ChartRow[] =>
  rows.map((row, index) => ({
    name: row.name,
    value: row.value,
    fill: CHART_PALETTE[index % CHART_PALETTE.length],
  }));

function financesPanel(figures: FarmDetailsFigures): ChartPanel {
  const data = figures.monthly.map((row) => ({
    month: monthLabel(row.month),
    revenue: row.revenue,
    expenses: row.expenses,
    profit: row.profit,
  }));
  const nothing = figures.monthly.every((row) => row.revenue === 0 && row.expenses === 0);
  return {
    id: "finances",
    title: "Monthly Financial Overview",
    description: "Revenue, expenses, and profit over the last 6 months",
    kind: "bar",
    data,
    options: { xAxisKey: "month", bars: bars("revenue", "expenses", "profit") },
    empty: nothing
      ? {
          title: "No sales or expenses in the last 6 months",
          text: "Recorded sales and expenses will show here month by month.",
        }
      : null,
  };
}

const humanizeUnit = (unit: string) => unit.replaceAll("_", " ");

function cropPanel(figures: FarmDetailsFigures): ChartPanel {
  const area = figures.cropArea;
  const others = area?.others ?? [];
  return {
    id: "crop-distribution",
    title: "Crop Distribution",
    description: area
      ? `Current allocation of farm land by crop type, in ${humanizeUnit(area.unit)}`
      : "Current allocation of farm land by crop type",
    kind: "pie",
    data: pieRows((area?.slices ?? []).map((slice) => ({ name: slice.name, value: slice.area }))),
    options: {},
    empty: area
      ? null
      : {
          title: "No active crop cycles with a planted area",
          text: "Crop cycles that are planned or growing, with their planted area, will show here.",
        },
    note:
      others.length > 0
        ? `Not shown: ${unknownPlots(others.reduce((count, other) => count + other.cycles, 0))}`
        : undefined,
  };
}

function livestockPanel(figures: FarmDetailsFigures): ChartPanel {
  return {
    id: "livestock-distribution",
    title: "Livestock Distribution",
    description: "Current distribution of animals on the farm",
    kind: "pie",
    data: pieRows(figures.livestockByType),
    options: {},
    empty:
      figures.livestockByType.length === 0
        ? {
            title: "No animals registered",
            text: "Animals added to the livestock register will show here by type.",
          }
        : null,
  };
}

function tasksPanel(figures: FarmDetailsFigures): ChartPanel {
  const nothing = figures.weeklyTasks.every((week) => week.completed + week.pending === 0);
  return {
    id: "task-completion",
    title: "Task Completion Rate",
    description: "Weekly task completion vs pending tasks, by due date",
    kind: "line",
    data: figures.weeklyTasks.map((week) => ({
      week: weekLabel(week.weekStart),
      completed: week.completed,
      pending: week.pending,
    })),
    options: { xAxisKey: "week", lines: lines("completed", "pending"), wholeNumbers: true },
    empty: nothing
      ? {
          title: "No tasks due in the last 6 weeks",
          text: "Tasks with a due date will show here week by week.",
        }
      : null,
  };
}

function healthPanel(figures: FarmDetailsFigures): ChartPanel {
  return {
    id: "animal-health",
    title: "Animal Health Status",
    description: "Animals by their current health status",
    kind: "bar",
    data: figures.livestockByHealth.map((row) => ({
      status: humanize(row.name),
      animals: row.value,
      fill: HEALTH_COLORS[row.name] ?? CHART_PALETTE[0],
    })),
    options: { xAxisKey: "status", bars: bars("animals"), wholeNumbers: true },
    empty:
      figures.livestockByHealth.length === 0
        ? {
            title: "No animals registered",
            text: "Animals added to the livestock register will show here by health status.",
          }
        : null,
  };
}

function inventoryPanel(figures: FarmDetailsFigures): ChartPanel {
  return {
    id: "inventory-levels",
    title: "Inventory Levels",
    // Items are kept in different units, so each is drawn as a share of its own maximum.
    description: "Current stock as a percentage of each item's maximum stock level",
    kind: "bar",
    data: figures.inventoryLevels.map((row) => ({
      item: row.unit ? `${row.item} (${row.unit})` : row.item,
      current: row.optimal > 0 ? Math.round((row.current / row.optimal) * 1000) / 10 : 0,
      optimal: 100,
    })),
    options: { xAxisKey: "item", bars: bars("current", "optimal") },
    empty:
      figures.inventoryLevels.length === 0
        ? {
            title: "No stock levels to compare",
            text: "Inventory items with a maximum stock level will show here.",
          }
        : null,
  };
}

function milkPanel(figures: FarmDetailsFigures): ChartPanel {
  const { milk } = figures;
  return {
    id: "milk-production",
    title: "Milk Production",
    description:
      milk.byType.length > 0
        ? `Daily milk production: ${formatNumber(milk.total)} liters a day in all`
        : "Daily milk production of the milking animals",
    kind: "bar",
    data: milk.byType.map((row) => ({ type: row.name, production: row.value })),
    options: { xAxisKey: "type", bars: bars("production") },
    empty:
      milk.byType.length === 0
        ? {
            title: "No milk production recorded",
            text: "Animals that produce milk, with their daily production average, will show here.",
          }
        : null,
    withMilkIcon: true,
  };
}

/** The grid's panels in display order for one farm type. */
export function chartPanelsFor(farmType: string, figures: FarmDetailsFigures): ChartPanel[] {
  const crops = keepsCrops(farmType);
  const animals = keepsLivestock(farmType);
  // A mixed farm shows both kinds of figures; any other type without crops is read as livestock.
  const panels = [
    financesPanel(figures),
    ...(crops ? [cropPanel(figures)] : []),
    ...(animals || !crops ? [livestockPanel(figures)] : []),
    ...(crops ? [tasksPanel(figures)] : []),
    ...(animals || !crops ? [healthPanel(figures)] : []),
    inventoryPanel(figures),
  ];
  if (keepsLivestock(farmType)) panels.push(milkPanel(figures));
  return panels;
}

export interface Figure {
  title: string;
  value: string;
  /** A real change against the previous period; absent when there is none to tell. */
  trend: { text: string; up: boolean } | null;
}

/** Revenue of this month against the last one, as a percentage; null without last month's. */
export function revenueTrend(figures: FarmDetailsFigures): Figure["trend"] {
  const months = figures.monthly;
  if (months.length < 2) return null;
  const previous = months[months.length - 2].revenue;
  const current = months[months.length - 1].revenue;
  if (!(previous > 0)) return null;
  const change = ((current - previous) / previous) * 100;
  const sign = change >= 0 ? "+" : "";
  return { text: `${sign}${change.toFixed(1)}% from last month`, up: change >= 0 };
}

const added = (count: number, words: string): Figure["trend"] =>
  count > 0 ? { text: `+${count} ${words}`, up: true } : null;

export function figuresOf(figures: FarmDetailsFigures): Record<string, Figure> {
  return {
    revenue: {
      title: "Total Revenue",
      value: formatCurrency(figures.totalRevenue, figures.currency),
      trend: revenueTrend(figures),
    },
    tasks: { title: "Active Tasks", value: String(figures.activeTasks), trend: null },
    inventory: {
      title: "Inventory Items",
      value: String(figures.inventoryItems),
      trend: added(figures.inventoryAddedThisMonth, "added this month"),
    },
    workers: {
      title: "Workers",
      value: String(figures.workers),
      trend: added(figures.workersJoinedThisMonth, "joined this month"),
    },
  };
}

export interface ActivityEntry {
  text: string;
  at: string;
  color: string;
}

const ACTIVITY: Record<string, [string, string]> = {
  sale: ["Sale to", "bg-green-500"],
  expense: ["Expense recorded:", "bg-orange-500"],
  task_created: ["Task created:", "bg-blue-500"],
  task_completed: ["Task completed:", "bg-green-500"],
  crop_cycle: ["Crop cycle started:", "bg-violet-500"],
  animal: ["Animal added:", "bg-amber-500"],
  stock_in: ["Stock received:", "bg-blue-500"],
  stock_out: ["Stock taken out:", "bg-amber-500"],
  worker: ["Worker added:", "bg-violet-500"],
  equipment: ["Equipment added:", "bg-blue-500"],
};

/** The latest events as lines of text, newest first. */
export function activityOf(figures: FarmDetailsFigures): ActivityEntry[] {
  return figures.recentActivity.map((event) => {
    const [words, color] = ACTIVITY[event.kind] ?? [
      event.kind.startsWith("stock_")
        ? `Stock ${humanize(event.kind.slice("stock_".length))}:`
        : `${humanize(event.kind)}:`,
      "bg-muted-foreground",
    ];
    return { text: `${words} ${event.subject ?? ""}`.trim(), at: event.at, color };
  });
}
