import { Allowed } from "@/shell/components/allowed";
import {
  CheckCircle2,
  Clock,
  Banknote,
  Download,
  Plus,
  Printer,
  Receipt,
  TrendingDown,
  TrendingUp,
  Upload,
} from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { toast } from "sonner";
import { toastDeleted } from "@/shell/deleted-toast";
import { expenseName } from "./expense-name";
import { db, type ExpenseListSummary, type ExpenseRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { formatCurrency } from "@/lib/format";
import { failureText } from "@/lib/errors";
import { revealFile, saveTextFile } from "@/lib/save-file";
import { Button } from "@/shell/components/button";
import { SearchField } from "@/shell/components/search-field";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { deleteQuestion, useConfirm } from "@/shell/components/confirm-dialog";
import { EmptyState, NoticeCard } from "@/shell/components/empty-state";
import { LoadErrorCard } from "@/shell/components/load-error-card";
import { FilterSelect } from "@/shell/components/filter-select";
import { LoadingView } from "@/shell/components/spinner";
import { StatCard } from "@/shell/components/stat-card";
import { WindowedGrid } from "@/shell/components/windowed-grid";
import { usePagedList } from "@/lib/use-paged-list";
import { useFarmStore } from "@/state/farm-store";
import { ExpenseCard } from "./expense-card";
import { ImportDialog } from "@/screens/imports/import-dialog";
import { ExpenseDialog } from "./expense-dialog";
import { linkOf, useCostLinks } from "./cost-link";
import { CATEGORY_FILTERS, PERIOD_FILTERS, STATUS_FILTERS, categoryTone } from "./expense-options";
import { currencyCode, expensesCsv } from "./expenses-csv";
import { NO_EXPENSES, categoryBreakdown, formatChange, monthlyChange } from "./expenses-logic";
import "./expenses-print.css";

type Editing = { expense: ExpenseRow | null } | null;
/** An export or a print reading every listed expense first. */
type Reading = { task: string; read: number; total: number } | null;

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
  const [currency, setCurrency] = useState("GHS");
  const [search, setSearch] = useState("");
  const [importing, setImporting] = useState(false);
  const [category, setCategory] = useState("all");
  const [status, setStatus] = useState("all");
  const [period, setPeriod] = useState("all");
  const [link, setLink] = useState("all");
  const links = useCostLinks(farm?.id, farm?.farmType);
  const [editing, setEditing] = useState<Editing>(null);
  const [reading, setReading] = useState<Reading>(null);
  const [printRows, setPrintRows] = useState<ExpenseRow[] | null>(null);
  const { confirm, dialog: confirmDialog } = useConfirm();
  const farmId = farm?.id;

  useEffect(() => {
    setCurrency("GHS");
    if (!farmId) return;
    let current = true;
    db.getOrCreateFarmSettings(farmId).then(
      (settings) => {
        if (current) setCurrency(settings.currency || "GHS");
      },
      (error: unknown) => {
        console.error("Error loading expenses:", error);
        if (current) toast.error("Failed to load expenses");
      },
    );
    return () => {
      current = false;
    };
  }, [farmId]);

  // The day is taken with the query, so every page of one list agrees on "this month". The
  // figures are worked out with the first page (every reload starts there) and kept for the
  // later ones. They carry their farm: after a switch, the last farm's are never shown.
  const fetchPage = useMemo(() => {
    if (!farmId) return null;
    const query = { farmId, search, category, status, period, link, today: todayLocal() };
    let figures: ExpenseListSummary | null = null;
    return async (offset: number, limit: number) => {
      const page = await db.listExpensesPage(query, offset, limit, offset === 0 || !figures);
      figures = page.summary ?? figures ?? NO_EXPENSES;
      return { ...page, summary: { ...figures, farmId } };
    };
  }, [farmId, search, category, status, period, link]);
  const list = usePagedList(fetchPage);
  const { reload, fetchAll } = list;
  const shown = list.summary?.farmId === farmId ? list.summary : null;
  const rows = shown ? list.rows : [];
  const total = shown ? list.total : 0;

  useEffect(() => {
    if (!list.error) return;
    console.error("Error loading expenses:", list.error);
    toast.error("Failed to load expenses");
  }, [list.error]);

  // A print shows every listed expense; the browser tells when the page is back on screen. It
  // starts outside React's commit, so the list can put every row on paper before the layout.
  useEffect(() => {
    if (!printRows) return;
    const done = () => setPrintRows(null);
    window.addEventListener("afterprint", done, { once: true });
    const start = setTimeout(() => window.print(), 0);
    return () => {
      clearTimeout(start);
      window.removeEventListener("afterprint", done);
    };
  }, [printRows]);
  useEffect(() => setPrintRows(null), [fetchPage]);

  const summary = shown ?? NO_EXPENSES;
  const change = monthlyChange(summary.thisMonth, summary.lastMonth);
  const breakdown = useMemo(
    () => categoryBreakdown(summary.categories, summary.total),
    [summary.categories, summary.total],
  );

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
    const { question, ...words } = deleteQuestion("expense", expenseName(expense));
    if (!(await confirm(question, words))) return;
    try {
      const deleted = await db.deleteExpense(expense.id);
      toastDeleted("Expense deleted successfully", deleted, { onRestored: () => void reload() });
      void reload();
    } catch (error) {
      console.error("Error deleting expense:", error);
      toast.error("Failed to delete expense");
    }
  };

  const readAll = (task: string) => {
    setReading({ task, read: 0, total });
    return fetchAll((read, of) => setReading({ task, read, total: of }));
  };

  const exportCsv = async () => {
    try {
      const rows = await readAll("Exporting");
      const path = await saveTextFile(`expenses-${todayLocal()}.csv`, expensesCsv(rows, currency));
      const count = `${rows.length} expense${rows.length === 1 ? "" : "s"}`;
      toast.success("Expenses exported successfully", {
        description: path ? `${count} saved to ${path}` : `${count} downloaded as CSV.`,
        action: path ? { label: "Show", onClick: () => void revealFile(path) } : undefined,
      });
    } catch (error) {
      console.error("Error exporting expenses:", error);
      toast.error("Failed to export expenses", { description: failureText(error) });
    } finally {
      setReading(null);
    }
  };

  const print = async () => {
    try {
      setPrintRows(await readAll("Preparing to print"));
    } catch (error) {
      console.error("Error printing expenses:", error);
      toast.error("Failed to print expenses", { description: failureText(error) });
    } finally {
      setReading(null);
    }
  };

  const open = (expense: ExpenseRow | null) => setEditing({ expense });
  const filtering =
    search !== "" || category !== "all" || status !== "all" || period !== "all" || link !== "all";
  const ChangeIcon = change >= 0 ? TrendingUp : TrendingDown;

  return (
    <div data-print-page="expenses" className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Expenses</h1>
          <p className="break-words text-muted-foreground">Track expenses for {farm.name}</p>
        </div>
        <div className="flex flex-wrap gap-2 print:hidden">
          {reading && (
            <span role="status" className="self-center text-sm text-muted-foreground">
              {reading.task}: {reading.read.toLocaleString()} of {reading.total.toLocaleString()}{" "}
              expenses read
            </span>
          )}
          <Button variant="outline" onClick={() => void print()} disabled={reading !== null}>
            <Printer aria-hidden="true" />
            Print
          </Button>
          <Button
            variant="outline"
            onClick={() => void exportCsv()}
            disabled={reading !== null || total === 0}
          >
            <Download aria-hidden="true" />
            Export CSV
          </Button>
          <Allowed right="manage">
            <Button variant="outline" onClick={() => setImporting(true)}>
              <Upload aria-hidden="true" />
              Import
            </Button>
            <Button onClick={() => open(null)}>
              <Plus aria-hidden="true" />
              Add Expense
            </Button>
          </Allowed>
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
          {links.length > 0 && (
            <FilterSelect
              placeholder="Spent on"
              value={link}
              options={[{ value: "all", label: "Spent on anything" }, ...links]}
              onChange={setLink}
              className="sm:w-full @3xl:w-48"
            />
          )}
        </div>
      </div>

      <div className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
        <StatCard
          title="Total Expenses"
          value={formatCurrency(summary.total, currency)}
          icon={Banknote}
        />
        <StatCard
          title="Paid"
          value={formatCurrency(summary.paid, currency)}
          icon={CheckCircle2}
          iconClassName="text-green-600"
        />
        <StatCard
          title="Pending"
          value={formatCurrency(summary.pending, currency)}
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

      {list.loading && !shown ? (
        <LoadingView text="Loading expenses..." />
      ) : list.error !== null && !shown ? (
        <LoadErrorCard
          title="Failed to load expenses"
          error={list.error}
          onRetry={() => void list.reload()}
        />
      ) : total === 0 ? (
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
                  <Allowed right="manage">
                    <Button onClick={() => open(null)}>
                      <Plus aria-hidden="true" />
                      Add First Expense
                    </Button>
                  </Allowed>
                }
              />
            )}
          </CardContent>
        </Card>
      ) : (
        <>
          <WindowedGrid
            items={printRows ?? rows}
            getKey={(expense) => expense.id}
            estimateRowHeight={132}
            gap={12}
            aria-label="Expenses"
            onShown={list.showThrough}
            renderItem={(expense) => (
              <ExpenseCard
                expense={expense}
                currency={currency}
                spentOn={links.find((option) => option.value === linkOf(expense))?.label}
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

      {importing && (
        <ImportDialog
          farmId={farm.id}
          initialKind="expenses"
          onClose={() => setImporting(false)}
          onImported={() => void reload()}
        />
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
            void reload();
          }}
          onSavedAnother={() => void reload()}
        />
      )}
      {confirmDialog}
    </div>
  );
}
