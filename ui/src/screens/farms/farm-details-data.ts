// Fixed sample figures for the farm details analytics. Nothing here is read from the farm's
// records; every farm of one type shows the same panels.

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
}

export type ChartRow = Record<string, string | number>;

export interface ChartPanel {
  id: string;
  title: string;
  description: string;
  kind: ChartKind;
  data: ChartRow[];
  options: ChartOptions;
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
};

const colorOf = (key: string): string => SERIES_CONFIG[key]?.color ?? CHART_PALETTE[0];
const bars = (...keys: string[]): BarSeries[] =>
  keys.map((dataKey) => ({ dataKey, fill: colorOf(dataKey) }));
const lines = (...keys: string[]): LineSeries[] =>
  keys.map((dataKey) => ({ dataKey, stroke: colorOf(dataKey) }));

export const MONTHLY_FINANCES: ChartRow[] = [
  { month: "Jan", revenue: 42000, expenses: 28000, profit: 14000 },
  { month: "Feb", revenue: 45000, expenses: 29500, profit: 15500 },
  { month: "Mar", revenue: 48500, expenses: 31000, profit: 17500 },
  { month: "Apr", revenue: 52000, expenses: 32500, profit: 19500 },
  { month: "May", revenue: 56500, expenses: 34000, profit: 22500 },
  { month: "Jun", revenue: 61000, expenses: 36000, profit: 25000 },
];

export const CROP_SHARES: ChartRow[] = [
  { name: "Maize", value: 40, fill: CHART_PALETTE[1] },
  { name: "Cassava", value: 30, fill: CHART_PALETTE[2] },
  { name: "Tomatoes", value: 20, fill: CHART_PALETTE[3] },
  { name: "Other", value: 10, fill: CHART_PALETTE[0] },
];

export const ANIMAL_SHARES: ChartRow[] = [
  { name: "Cattle", value: 45, fill: CHART_PALETTE[0] },
  { name: "Goats", value: 25, fill: CHART_PALETTE[1] },
  { name: "Sheep", value: 20, fill: CHART_PALETTE[2] },
  { name: "Poultry", value: 10, fill: CHART_PALETTE[3] },
];

export const TASK_COMPLETION: ChartRow[] = [
  { week: "Week 1", completed: 65, pending: 35 },
  { week: "Week 2", completed: 72, pending: 28 },
  { week: "Week 3", completed: 80, pending: 20 },
  { week: "Week 4", completed: 86, pending: 14 },
];

export const ANIMAL_HEALTH: ChartRow[] = [
  { week: "Week 1", healthy: 92, sick: 8 },
  { week: "Week 2", healthy: 94, sick: 6 },
  { week: "Week 3", healthy: 91, sick: 9 },
  { week: "Week 4", healthy: 96, sick: 4 },
];

export const CROP_SUPPLIES: ChartRow[] = [
  { item: "Seeds", current: 75, optimal: 90 },
  { item: "Fertilizer", current: 60, optimal: 85 },
  { item: "Pesticides", current: 45, optimal: 70 },
  { item: "Fuel", current: 80, optimal: 80 },
];

export const LIVESTOCK_SUPPLIES: ChartRow[] = [
  { item: "Feed", current: 70, optimal: 90 },
  { item: "Hay", current: 55, optimal: 80 },
  { item: "Medicine", current: 40, optimal: 60 },
  { item: "Bedding", current: 65, optimal: 75 },
];

export const MILK_PRODUCTION: ChartRow[] = [
  { month: "Jan", production: 2550, target: 2800 },
  { month: "Feb", production: 2620, target: 2800 },
  { month: "Mar", production: 2780, target: 2800 },
  { month: "Apr", production: 2910, target: 2800 },
  { month: "May", production: 3050, target: 2800 },
  { month: "Jun", production: 3180, target: 2800 },
];

// The grid's panels in display order for one farm type.
export function chartPanelsFor(farmType: string): ChartPanel[] {
  const isCrop = farmType === "crop";
  const panels: ChartPanel[] = [
    {
      id: "finances",
      title: "Monthly Financial Overview",
      description: "Revenue, expenses, and profit over the last 6 months",
      kind: "bar",
      data: MONTHLY_FINANCES,
      options: { xAxisKey: "month", bars: bars("revenue", "expenses", "profit") },
    },
  ];
  if (isCrop) {
    panels.push({
      id: "crop-distribution",
      title: "Crop Distribution",
      description: "Current allocation of farm land by crop type",
      kind: "pie",
      data: CROP_SHARES,
      options: {},
    });
  } else {
    panels.push({
      id: "livestock-distribution",
      title: "Livestock Distribution",
      description: "Current distribution of animals on the farm",
      kind: "pie",
      data: ANIMAL_SHARES,
      options: {},
    });
  }
  if (isCrop) {
    panels.push({
      id: "task-completion",
      title: "Task Completion Rate",
      description: "Weekly task completion vs pending tasks",
      kind: "line",
      data: TASK_COMPLETION,
      options: { xAxisKey: "week", lines: lines("completed", "pending") },
    });
  } else {
    panels.push({
      id: "animal-health",
      title: "Animal Health Status",
      description: "Weekly health monitoring of livestock",
      kind: "line",
      data: ANIMAL_HEALTH,
      options: { xAxisKey: "week", lines: lines("healthy", "sick") },
    });
  }
  panels.push({
    id: "inventory-levels",
    title: "Inventory Levels",
    description: "Current vs optimal inventory levels",
    kind: "bar",
    data: isCrop ? CROP_SUPPLIES : LIVESTOCK_SUPPLIES,
    options: { xAxisKey: "item", bars: bars("current", "optimal") },
  });
  if (farmType === "livestock") {
    panels.push({
      id: "milk-production",
      title: "Milk Production",
      description: "Monthly milk production vs targets",
      kind: "bar",
      data: MILK_PRODUCTION,
      options: { xAxisKey: "month", bars: bars("production", "target") },
      withMilkIcon: true,
    });
  }
  return panels;
}

export interface Figure {
  title: string;
  value: string;
  trend: string;
  up: boolean;
}

export const FIGURES = {
  revenue: {
    title: "Total Revenue",
    value: "$305,000",
    trend: "+12.5% from last period",
    up: true,
  },
  tasks: { title: "Active Tasks", value: "24", trend: "+3 since last week", up: true },
  inventory: { title: "Inventory Items", value: "156", trend: "-8 since last month", up: false },
  workers: { title: "Workers", value: "12", trend: "+2 this quarter", up: true },
} satisfies Record<string, Figure>;

export interface ActivityEntry {
  text: string;
  when: string;
  color: string;
}

const CROP_ACTIVITY: ActivityEntry[] = [
  { text: "Irrigation completed on the north field", when: "2 hours ago", color: "bg-green-500" },
  { text: "Fertilizer applied to the maize plots", when: "5 hours ago", color: "bg-blue-500" },
  { text: "Pest inspection scheduled for Friday", when: "1 day ago", color: "bg-amber-500" },
  { text: "Tomato harvest recorded", when: "3 days ago", color: "bg-violet-500" },
  { text: "Seed stock replenished", when: "1 week ago", color: "bg-orange-500" },
];

const LIVESTOCK_ACTIVITY: ActivityEntry[] = [
  { text: "Morning milking completed", when: "2 hours ago", color: "bg-green-500" },
  { text: "Vaccinations given to the goat herd", when: "5 hours ago", color: "bg-blue-500" },
  { text: "Feed delivery received", when: "1 day ago", color: "bg-amber-500" },
  { text: "Veterinary check-up for three calves", when: "3 days ago", color: "bg-violet-500" },
  {
    text: "Pasture rotation moved to the east paddock",
    when: "1 week ago",
    color: "bg-orange-500",
  },
];

export function recentActivityFor(farmType: string): ActivityEntry[] {
  return farmType === "crop" ? CROP_ACTIVITY : LIVESTOCK_ACTIVITY;
}
