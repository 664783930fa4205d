import { CircleCheck } from "lucide-react";
import { useCallback, useState } from "react";
import { db, type UnpaidSaleRow, type UnpaidSales } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { formatDisplayDate } from "@/lib/format";
import { EmptyState } from "@/shell/components/empty-state";
import { invoiceNumber, money } from "@/screens/sales/sale-rules";
import { AgeingFigures, BUCKETS } from "@/screens/sales/ageing-figures";
import { AGEING_LABELS, unpaidCsv } from "@/screens/sales/sales-csv";
import { ReportPanel, useReport } from "./report-panel";
import { ReportTable, type Column } from "./report-table";

function UnpaidTable({
  owed,
  currency,
  dense = false,
}: {
  owed: UnpaidSales;
  currency: string;
  dense?: boolean;
}) {
  const columns: Column<UnpaidSaleRow>[] = [
    { label: "Invoice No", value: (row) => invoiceNumber(row), className: "whitespace-nowrap" },
    { label: "Customer", value: (row) => row.customer_name },
    {
      label: "Date",
      value: (row) => formatDisplayDate(row.sale_date),
      className: "whitespace-nowrap",
    },
    {
      label: "Due Date",
      value: (row) => (row.due_date ? formatDisplayDate(row.due_date) : ""),
      className: "whitespace-nowrap",
    },
    {
      label: "Age",
      value: (row) =>
        row.days_overdue > 0
          ? `${AGEING_LABELS[row.bucket]} (${row.days_overdue} days)`
          : AGEING_LABELS[row.bucket],
    },
    { label: "Amount", numeric: true, value: (row) => money(row.amount, currency) },
    { label: "Paid", numeric: true, value: (row) => money(row.paid, currency) },
    { label: "Balance", numeric: true, value: (row) => money(row.balance, currency) },
  ];
  return (
    <ReportTable
      label="Unpaid sales"
      dense={dense}
      columns={columns}
      rows={owed.rows}
      rowKey={(row) => row.id}
      footer={["Total Outstanding", "", "", "", "", "", "", money(owed.totals.total, currency)]}
    />
  );
}

/** What customers owe today, by days past the due date; the period does not apply. */
export function UnpaidTab({
  farmId,
  farmName,
  currency,
}: {
  farmId: string;
  farmName: string;
  currency: string;
}) {
  const [today] = useState(todayLocal);
  const load = useCallback(() => db.listUnpaidSales(farmId, today), [farmId, today]);
  const report = useReport(load, "unpaid sales");
  return (
    <ReportPanel
      title="Unpaid Sales"
      farmName={farmName}
      covers={`As of ${formatDisplayDate(today)}`}
      fileName={`unpaid-${today}`}
      pdfName={`as of ${today}`}
      report={report}
      csv={(owed) => unpaidCsv(owed.rows, currency)}
      printed={(owed) => (
        <>
          <p>
            {BUCKETS.map(
              (bucket) => `${AGEING_LABELS[bucket]}: ${money(owed.totals[bucket], currency)}`,
            ).join(" · ")}
          </p>
          <UnpaidTable owed={owed} currency={currency} dense />
        </>
      )}
    >
      {(owed) => (
        <>
          <p className="text-sm text-muted-foreground">
            What customers owe as of {formatDisplayDate(today)}, whatever the period.
          </p>
          <AgeingFigures owed={owed} currency={currency} />
          {owed.rows.length === 0 ? (
            <EmptyState icon={CircleCheck} title="Nothing is owed" text="Every sale is paid." />
          ) : (
            <div className="rounded-lg border bg-card p-2">
              <UnpaidTable owed={owed} currency={currency} />
            </div>
          )}
        </>
      )}
    </ReportPanel>
  );
}
