// Expenses and the expenses list.
import { call, type ListPage, type DbBoolean, type Changes } from "./shared";
import type { DeletedEntryRef } from "./safety";

export interface ExpenseRow {
  id: string;
  farm_id: string;
  description: string;
  category: string;
  amount: number;
  date: string;
  vendor: string | null;
  payment_method: string | null;
  status: string;
  receipt: DbBoolean;
  tags: string | null;
  created_at: string;
  updated_at: string;
  /** What the cost was spent on: a crop cycle, or an animal or animal type; null for none. */
  crop_cycle_id?: string | null;
  livestock_id?: string | null;
  livestock_type?: string | null;
}

export type NewExpense = Partial<Omit<ExpenseRow, "id" | "farm_id" | "created_at" | "updated_at">> &
  Pick<ExpenseRow, "description" | "category" | "amount" | "date">;

/** What the expenses screen lists: "all" or an exact value; `today` is the local "YYYY-MM-DD". */
export interface ExpenseListQuery {
  farmId: string;
  search: string;
  category: string;
  status: string;
  period: string;
  today: string;
  /** "all", or "cycle:<id>", "animal:<id>", "type:<animal type>". */
  link?: string;
}

/** The figures of the listed expenses, and the two months the monthly change compares. */
export interface ExpenseListSummary {
  total: number;
  paid: number;
  pending: number;
  /** Over every expense of the farm, whatever the filters. */
  thisMonth: number;
  lastMonth: number;
  /** Largest first. */
  categories: { category: string; total: number }[];
}

export const expenseOperations = {
  getExpensesByFarm: (farmId: string) => call<ExpenseRow[]>("getExpensesByFarm", { farmId }),
  createExpense: (farmId: string, expense: NewExpense) =>
    call<ExpenseRow>("createExpense", { farmId, expense }),
  updateExpense: (expenseId: string, changes: Changes<ExpenseRow>) =>
    call<null>("updateExpense", { expenseId, changes }),
  deleteExpense: (expenseId: string) => call<DeletedEntryRef>("deleteExpense", { expenseId }),
  /** `summary` false leaves the figures out (null): for later pages of a list already shown. */
  listExpensesPage: (query: ExpenseListQuery, offset: number, limit: number, summary = true) =>
    call<ListPage<ExpenseRow, ExpenseListSummary | null>>("listExpensesPage", {
      ...query,
      offset,
      limit,
      summary,
    }),
};
