// Option lists and badge colours of the expenses screen.
import type { Tone } from "@/shell/components/badge";
import type { Option } from "@/shell/components/settings-controls";

export const CATEGORIES = [
  "Seeds & Plants",
  "Fertilizers",
  "Tools & Equipment",
  "Maintenance",
  "Labor",
  "Utilities",
  "Fuel",
];

export const PAYMENT_METHODS = [
  "Cash",
  "Mobile Money",
  "Credit Card",
  "Check",
  "Bank Transfer",
  "Auto Pay",
];

export const EXPENSE_STATUSES: Option[] = [
  { value: "paid", label: "Paid" },
  { value: "pending", label: "Pending" },
];

export const CATEGORY_FILTERS: Option[] = [
  { value: "all", label: "All Categories" },
  ...CATEGORIES.map((category) => ({ value: category, label: category })),
];

export const STATUS_FILTERS: Option[] = [
  { value: "all", label: "All Status" },
  ...EXPENSE_STATUSES,
];

export const PERIOD_FILTERS: Option[] = [
  { value: "all", label: "All Time" },
  { value: "this_month", label: "This Month" },
  { value: "last_month", label: "Last Month" },
  { value: "this_year", label: "This Year" },
];

const CATEGORY_TONES: Record<string, Tone> = {
  "Seeds & Plants": "green",
  Fertilizers: "amber",
  "Tools & Equipment": "blue",
  Maintenance: "orange",
  Labor: "purple",
  Utilities: "cyan",
  Fuel: "red",
};

export const categoryTone = (category: string): Tone => CATEGORY_TONES[category] ?? "grey";

const STATUS_TONES: Record<string, Tone> = { paid: "green", pending: "yellow", overdue: "red" };

export const expenseStatusTone = (status: string): Tone => STATUS_TONES[status] ?? "grey";
