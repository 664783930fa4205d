import {
  CheckCircle2,
  Clock,
  DollarSign,
  Download,
  Plus,
  Printer,
  Receipt,
  TrendingDown,
  TrendingUp,
} from "lucide-react";
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { db, type ExpenseRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { formatCurrency } from "@/lib/format";
import { failureText } from "@/lib/errors";
import { revealFile, saveTextFile } from "@/lib/save-file";
import { Button } from "@/shell/components/button";
import { SearchField } from "@/shell/components/search-field";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { useConfirm } from "@/shell/components/confirm-dialog";
import { EmptyState, NoticeCard } from "@/shell/components/empty-state";
import { FilterSelect } from "@/shell/components/filter-select";
import { PagedList } from "@/shell/components/paged-list";
import { LoadingView } from "@/shell/components/spinner";
import { StatCard } from "@/shell/components/stat-card";
import { useFarmStore } from "@/state/farm-store";
import { ExpenseCard } from "./expense-card";
import { ExpenseDialog } from "./expense-dialog";
import { CATEGORY_FILTERS, PERIOD_FILTERS, STATUS_FILTERS, categoryTone } from "./expense-options";
import { currencyCode, expensesCsv } from "./expenses-csv";
import {
  categoryBreakdown,
  expenseSums,
  filterExpenses,
  formatChange,
  monthlyChange,
} from "./expenses-logic";
import "./expenses-print.css";

type Editing = { expense: ExpenseRow | null } | null;

const BAR_COLOURS: Record<string, string> = {
  green: "bg-green-500",
  amber: "bg-amber-500",
  blue: "bg-blue-500",
  orange: "bg-orange-500",
  purple: "bg-purple-500",
  cyan: "bg-cyan-500",
  red: "bg-red-500",
};

export function ExpensesScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const [expenses, setExpenses] = useState<ExpenseRow[]>([]);
  const [currency, setCurrency] = useState("GHS");
  const [loading, setLoading] = useState(false);
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState("all");
  const [status, setStatus] = useState("all");
  const [period, setPeriod] = useState("all");
  const [editing, setEditing] = useState<Editing>(null);
  const [exporting, setExporting] = useState(false);
  const { confirm, dialog: confirmDialog } = useConfirm();
  const latest = useRef(0);
  const farmId = farm?.id;

  const load = useCallback(async () => {
    if (!farmId) return;
    const request = ++latest.current;
    const current = () => request === latest.current;
    setLoading(true);
    try {
      const rows = await db.getExpensesByFarm(farmId);
      if (!current()) return;
      setExpenses(rows);
      const settings = await db.getOrCreateFarmSettings(farmId);
      if (current()) setCurrency(settings.currency || "GHS");
    } catch (error) {
      console.error("Error loading expenses:", error);
      toast.error("Failed to load expenses");
    } finally {
      if (current()) setLoading(false);
    }
  }, [farmId]);

  useEffect(() => {
    setExpenses([]);
    setCurrency("GHS");
    void load();
  }, [load]);

  const deferredSearch = useDeferredValue(search);
  const listed = useMemo(
    () =>
      filterExpenses(expenses, { search: deferredSearch, category, status, period }, new Date()),
    [expenses, deferredSearch, category, status, period],
  );
  const sums = useMemo(() => expenseSums(listed), [listed]);
  const change = useMemo(() => monthlyChange(expenses, new Date()), [expenses]);
  const breakdown = useMemo(() => categoryBreakdown(listed), [listed]);

  if (!farm) {
    return (
      <NoticeCard
        icon={Receipt}
        title="No Farm Selected"
        text="Please select a farm from the sidebar to view and manage expenses."
      />
    );
  }

  const remove = async (expense: ExpenseRow) => {
    if (!(await confirm("Are you sure you want to delete this expense record?"))) return;
    try {
      await db.deleteExpense(expense.id);
      toast.success("Expense deleted successfully");
      void load();
    } catch (error) {
      console.error("Error deleting expense:", error);
      toast.error("Failed to delete expense");
    }
  };

  const exportCsv = async () => {
    setExporting(true);
    try {
      const path = await saveTextFile(
        `expenses-${todayLocal()}.csv`,
        expensesCsv(listed, currency),
      );
      const count = `${listed.length} expense${listed.length === 1 ? "" : "s"}`;
      toast.success("Expenses exported successfully", {
        description: path ? `${count} saved to ${path}` : `${count} downloaded as CSV.`,
        action: path ? { label: "Show", onClick: () => void revealFile(path) } : undefined,
      });
    } catch (error) {
      console.error("Error exporting expenses:", error);
      toast.error("Failed to export expenses", { description: failureText(error) });
    } finally {
      setExporting(false);
    }
  };

  const open = (expense: ExpenseRow | null) => setEditing({ expense });
  const filtering = search !== "" || category !== "all" || status !== "all" || period !== "all";
  const ChangeIcon = change >= 0 ? TrendingUp : TrendingDown;

  return (
    <div data-print-page="expenses" className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Expenses</h1>
          <p className="break-words text-muted-foreground">Track expenses for {farm.name}</p>
        </div>
        <div className="flex flex-wrap gap-2 print:hidden">
          <Button variant="outline" onClick={() => window.print()}>
            <Printer aria-hidden="true" />
            Print
          </Button>
          <Button
            variant="outline"
            onClick={() => void exportCsv()}
            disabled={exporting || listed.length === 0}
          >
            <Download aria-hidden="true" />
            Export CSV
          </Button>
          <Button onClick={() => open(null)}>
            <Plus aria-hidden="true" />
            Add Expense
          </Button>
        </div>
      </div>

      <div className="flex flex-col gap-3 @3xl:flex-row print:hidden">
        <SearchField
          label="Search expenses"
          placeholder="Search expenses..."
          value={search}
          onChange={setSearch}
          className="flex-1"
        />
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-3 @3xl:flex">
          <FilterSelect
            placeholder="Category"
            value={category}
            options={CATEGORY_FILTERS}
            onChange={setCategory}
            className="sm:w-full @3xl:w-44"
          />
          <FilterSelect
            placeholder="Status"
            value={status}
            options={STATUS_FILTERS}
            onChange={setStatus}
            className="sm:w-full @3xl:w-36"
          />
          <FilterSelect
            placeholder="Period"
            value={period}
            options={PERIOD_FILTERS}
            onChange={setPeriod}
            className="sm:w-full @3xl:w-36"
          />
        </div>
      </div>

      <div className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
        <StatCard
          title="Total Expenses"
          value={formatCurrency(sums.total, currency)}
          icon={DollarSign}
        />
        <StatCard
          title="Paid"
          value={formatCurrency(sums.paid, currency)}
          icon={CheckCircle2}
          iconClassName="text-green-600"
        />
        <StatCard
          title="Pending"
          value={formatCurrency(sums.pending, currency)}
          icon={Clock}
          iconClassName="text-yellow-600"
        />
        <StatCard
          title="Monthly Change"
          value={formatChange(change)}
          icon={ChangeIcon}
          iconClassName={change >= 0 ? "text-red-600" : "text-green-600"}
        />
      </div>

      {loading ? (
        <LoadingView text="Loading expenses..." />
      ) : listed.length === 0 ? (
        <Card>
          <CardContent>
            {filtering ? (
              <EmptyState
                icon={Receipt}
                title="No expenses found"
                text="Try adjusting your search or filters to find expenses."
              />
            ) : (
              <EmptyState
                icon={Receipt}
                title="No expenses yet"
                text="Add your first expense to get started with expense tracking."
                action={
                  <Button onClick={() => open(null)}>
                    <Plus aria-hidden="true" />
                    Add First Expense
                  </Button>
                }
              />
            )}
          </CardContent>
        </Card>
      ) : (
        <>
          <PagedList
            items={listed}
            className="flex flex-col gap-3"
            render={(expense) => (
              <ExpenseCard
                key={expense.id}
                expense={expense}
                currency={currency}
                onEdit={() => open(expense)}
                onDelete={() => void remove(expense)}
              />
            )}
          />
          <Card role="region" aria-label="Expenses by Category" className="break-inside-avoid">
            <CardHeader>
              <CardTitle>Expenses by Category</CardTitle>
              <CardDescription>
                Breakdown of expenses by category for the selected period
              </CardDescription>
            </CardHeader>
            <CardContent className="flex flex-col gap-4">
              {breakdown.map((line) => (
                <div
                  key={line.category}
                  className="flex flex-col gap-1.5"
                  data-testid="category-line"
                >
                  <div className="flex flex-wrap items-baseline justify-between gap-x-3 text-sm">
                    <span className="font-medium">
                      {line.category}{" "}
                      <span className="text-muted-foreground">{line.share.toFixed(1)}%</span>
                    </span>
                    <span className="tabular-nums">{formatCurrency(line.total, currency)}</span>
                  </div>
                  <div className="h-2 overflow-hidden rounded-full bg-muted">
                    <div
                      className={`h-full rounded-full ${BAR_COLOURS[categoryTone(line.category)] ?? "bg-gray-400"}`}
                      style={{ width: `${line.share}%` }}
                    />
                  </div>
                </div>
              ))}
            </CardContent>
          </Card>
        </>
      )}

      {editing && (
        <ExpenseDialog
          key={editing.expense?.id ?? "new"}
          farmId={farm.id}
          expense={editing.expense}
          currencyLabel={currencyCode(currency)}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void load();
          }}
        />
      )}
      {confirmDialog}
    </div>
  );
}
