import { Banknote, Receipt, TrendingDown, TrendingUp } from "lucide-react";
import { useCallback } from "react";
import { Link } from "react-router";
import { db, type ProfitAndLoss } from "@/lib/db";
import { cn } from "@/lib/cn";
import { EmptyState } from "@/shell/components/empty-state";
import { StatCard } from "@/shell/components/stat-card";
import { money } from "@/screens/sales/sale-rules";
import { profitAndLossCsv } from "./report-csv";
import { UNLINKED_LABEL, categoryLabel, monthLabel } from "./report-labels";
import { ReportPanel, ReportSection, useReport, type ReportTabProps } from "./report-panel";
import { ReportTable, type Column } from "./report-table";

/** One line of the "where it came from and went" table. */
interface Line {
  key: string;
  name: string;
  cycleId?: string;
  revenue: number | null;
  costs: number;
  margin: number | null;
  stockUsed: number | null;
}

const STOCK_NOTE =
  "Stock used is what each cycle took from stock at its cost: shown for information, it is " +
  "not an expense of the period and not in the totals.";

function lines(report: ProfitAndLoss): Line[] {
  return [
    ...report.byCycle.map((row) => ({
      key: `cycle-${row.cycleId}`,
      name: row.cycleName,
      cycleId: row.cycleId,
      revenue: row.revenue,
      costs: row.costs,
      margin: row.margin,
      stockUsed: row.stockUsed,
    })),
    ...report.byAnimalType.map((row) => ({
      key: `animal-${row.type}`,
      name: `Animals: ${row.type}`,
      revenue: null,
      costs: row.costs,
      margin: null,
      stockUsed: null,
    })),
    {
      key: "unlinked",
      name: UNLINKED_LABEL,
      revenue: report.unlinked.revenue,
      costs: report.unlinked.costs,
      margin: report.unlinked.revenue - report.unlinked.costs,
      stockUsed: null,
    },
  ];
}

const signed = (value: number) => (value < 0 ? "text-red-600 dark:text-red-400" : undefined);

function Tables({
  report,
  farmId,
  dense = false,
}: {
  report: ProfitAndLoss;
  farmId?: string;
  dense?: boolean;
}) {
  const cash = (value: number | null) => (value === null ? "—" : money(value, report.currency));
  const stockUsed = report.byCycle.reduce((sum, row) => sum + row.stockUsed, 0);
  const lineColumns: Column<Line>[] = [
    {
      label: report.byAnimalType.length > 0 ? "Cycle or Animal Type" : "Cycle",
      value: (line) =>
        line.cycleId && farmId ? (
          <Link
            to={`/farms/${farmId}/crops/${line.cycleId}`}
            className="underline-offset-4 hover:underline"
          >
            {line.name}
          </Link>
        ) : (
          line.name
        ),
    },
    { label: "Revenue", numeric: true, value: (line) => cash(line.revenue) },
    { label: "Costs", numeric: true, value: (line) => cash(line.costs) },
    {
      label: "Margin",
      numeric: true,
      value: (line) => <span className={signed(line.margin ?? 0)}>{cash(line.margin)}</span>,
    },
    { label: "Stock Used", numeric: true, value: (line) => cash(line.stockUsed) },
  ];
  const monthColumns: Column<ProfitAndLoss["byMonth"][number]>[] = [
    { label: "Month", value: (row) => monthLabel(row.month) },
    { label: "Revenue", numeric: true, value: (row) => cash(row.revenue) },
    { label: "Costs", numeric: true, value: (row) => cash(row.costs) },
    {
      label: "Margin",
      numeric: true,
      value: (row) => <span className={signed(row.margin)}>{cash(row.margin)}</span>,
    },
  ];
  const categoryColumns: Column<ProfitAndLoss["costs"]["byCategory"][number]>[] = [
    { label: "Category", value: (row) => categoryLabel(row.category) },
    { label: "Amount", numeric: true, value: (row) => cash(row.amount) },
  ];
  return (
    <div className={cn("grid gap-4", !dense && "@4xl:grid-cols-2")}>
      <ReportSection
        title={report.byAnimalType.length > 0 ? "By Cycle and Animal Type" : "By Cycle"}
        note={STOCK_NOTE}
        className={dense ? undefined : "@4xl:col-span-2"}
      >
        <ReportTable
          label="By cycle"
          dense={dense}
          columns={lineColumns}
          rows={lines(report)}
          rowKey={(line) => line.key}
          footer={[
            "Total",
            cash(report.revenue),
            cash(report.costs.total),
            cash(report.margin),
            cash(stockUsed),
          ]}
        />
      </ReportSection>
      <ReportSection title="Costs by Category">
        {report.costs.byCategory.length === 0 ? (
          <p className="text-sm text-muted-foreground">No expenses in this period.</p>
        ) : (
          <ReportTable
            label="Costs by category"
            dense={dense}
            columns={categoryColumns}
            rows={report.costs.byCategory}
            rowKey={(row) => row.category}
            footer={["Total", cash(report.costs.total)]}
          />
        )}
      </ReportSection>
      <ReportSection title="By Month">
        <ReportTable
          label="By month"
          dense={dense}
          columns={monthColumns}
          rows={report.byMonth}
          rowKey={(row) => row.month}
          footer={["Total", cash(report.revenue), cash(report.costs.total), cash(report.margin)]}
        />
      </ReportSection>
    </div>
  );
}

/** Revenue, costs and margin of the period, and where they came from. */
export function ProfitLossTab({ farmId, farmName, period, covers }: ReportTabProps) {
  const from = period?.from;
  const to = period?.to;
  const load = useCallback(
    () => db.getProfitAndLoss(farmId, from ?? "", to ?? ""),
    [farmId, from, to],
  );
  const report = useReport(from && to ? load : null, "the profit and loss");
  return (
    <ReportPanel
      title="Profit and Loss"
      farmName={farmName}
      covers={covers}
      fileName={`profit-and-loss-${from}-to-${to}`}
      pdfName={`${from} to ${to}`}
      report={report}
      csv={profitAndLossCsv}
      printed={(value) => (
        <>
          <p className="font-bold">
            Revenue {money(value.revenue, value.currency)} · Costs{" "}
            {money(value.costs.total, value.currency)} · Margin{" "}
            {money(value.margin, value.currency)}
          </p>
          <p>
            {value.sales} sale{value.sales === 1 ? "" : "s"} and {value.expenses} expense
            {value.expenses === 1 ? "" : "s"}; cancelled sales are left out.
          </p>
          <Tables report={value} dense />
        </>
      )}
    >
      {(value) => (
        <>
          <div className="grid grid-cols-1 gap-4 @2xl:grid-cols-3">
            <StatCard
              title="Revenue"
              value={money(value.revenue, value.currency)}
              icon={Receipt}
              note={`${value.sales} sale${value.sales === 1 ? "" : "s"}, cancelled ones left out`}
            />
            <StatCard
              title="Costs"
              value={money(value.costs.total, value.currency)}
              icon={Banknote}
              note={`${value.expenses} expense${value.expenses === 1 ? "" : "s"}`}
            />
            <StatCard
              title="Margin"
              value={money(value.margin, value.currency)}
              icon={value.margin < 0 ? TrendingDown : TrendingUp}
              iconClassName={value.margin < 0 ? "text-red-600" : "text-green-600"}
            />
          </div>
          {value.sales === 0 && value.expenses === 0 && value.byCycle.length === 0 ? (
            <EmptyState
              icon={Receipt}
              title="No sales or expenses in this period"
              text="Choose another period, or record sales and expenses to see what the farm earned."
            />
          ) : (
            <Tables report={value} farmId={farmId} />
          )}
        </>
      )}
    </ReportPanel>
  );
}
