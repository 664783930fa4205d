import { Banknote, CircleAlert, HandCoins, Receipt } from "lucide-react";
import { useCallback } from "react";
import { db, type LedgerRow, type SalesLedger } from "@/lib/db";
import { formatDisplayDate, formatQuantity, humanize } from "@/lib/format";
import { EmptyState } from "@/shell/components/empty-state";
import { StatCard } from "@/shell/components/stat-card";
import { money } from "@/screens/sales/sale-rules";
import { salesLedgerCsv } from "./report-csv";
import { ReportPanel, useReport, type ReportTabProps } from "./report-panel";
import { ReportTable, type Column } from "./report-table";

const cancelled = (row: LedgerRow) => row.status === "cancelled";

function LedgerTable({ ledger, dense = false }: { ledger: SalesLedger; dense?: boolean }) {
  const cash = (value: number) => money(value, ledger.currency);
  const columns: Column<LedgerRow>[] = [
    { label: "Invoice No", value: (row) => row.invoiceNumber, className: "whitespace-nowrap" },
    {
      label: "Date",
      value: (row) => formatDisplayDate(row.saleDate),
      className: "whitespace-nowrap",
    },
    { label: "Customer", value: (row) => row.customerName },
    {
      label: "Product",
      value: (row) => `${row.product ?? "Farm Produce"}, ${formatQuantity(row.quantity, row.unit)}`,
    },
    { label: "Amount", numeric: true, value: (row) => cash(row.amount) },
    { label: "Paid", numeric: true, value: (row) => cash(row.paid) },
    { label: "Balance", numeric: true, value: (row) => cash(row.balance) },
    {
      label: "Status",
      value: (row) =>
        cancelled(row)
          ? "Cancelled"
          : `${humanize(row.paymentStatus)}, ${humanize(row.deliveryStatus)}`,
    },
  ];
  return (
    <ReportTable
      label="Sales ledger"
      dense={dense}
      columns={columns}
      rows={ledger.rows}
      rowKey={(row) => row.id}
      rowClassName={(row) => (cancelled(row) ? "text-muted-foreground line-through" : undefined)}
      footer={[
        "Total",
        "",
        `${ledger.totals.count} sale${ledger.totals.count === 1 ? "" : "s"}`,
        "",
        cash(ledger.totals.amount),
        cash(ledger.totals.paid),
        cash(ledger.totals.balance),
        "",
      ]}
    />
  );
}

/** Every sale of the period with its invoice number, customer, amounts and statuses. */
export function SalesLedgerTab({ farmId, farmName, period, covers }: ReportTabProps) {
  const from = period?.from;
  const to = period?.to;
  const load = useCallback(
    () => db.getSalesLedger(farmId, from ?? "", to ?? ""),
    [farmId, from, to],
  );
  const report = useReport(from && to ? load : null, "the sales ledger");
  return (
    <ReportPanel
      title="Sales Ledger"
      farmName={farmName}
      covers={covers}
      fileName={`sales-ledger-${from}-to-${to}`}
      pdfName={`${from} to ${to}`}
      report={report}
      csv={salesLedgerCsv}
      printed={(ledger) => (
        <>
          <p>Cancelled sales are listed struck through and left out of the totals.</p>
          <LedgerTable ledger={ledger} dense />
        </>
      )}
    >
      {(ledger) => (
        <>
          <div className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
            <StatCard title="Sales" value={String(ledger.totals.count)} icon={Receipt} />
            <StatCard
              title="Amount"
              value={money(ledger.totals.amount, ledger.currency)}
              icon={Banknote}
            />
            <StatCard
              title="Paid"
              value={money(ledger.totals.paid, ledger.currency)}
              icon={HandCoins}
              iconClassName="text-green-600"
            />
            <StatCard
              title="Balance"
              value={money(ledger.totals.balance, ledger.currency)}
              icon={CircleAlert}
              iconClassName="text-yellow-600"
            />
          </div>
          {ledger.rows.length === 0 ? (
            <EmptyState
              icon={Receipt}
              title="No sales in this period"
              text="Sales recorded with a date in the period are listed here."
            />
          ) : (
            <div className="rounded-lg border bg-card p-2">
              <LedgerTable ledger={ledger} />
              <p className="px-2 pt-2 text-xs text-muted-foreground">
                Cancelled sales are listed struck through and left out of the totals.
              </p>
            </div>
          )}
        </>
      )}
    </ReportPanel>
  );
}
