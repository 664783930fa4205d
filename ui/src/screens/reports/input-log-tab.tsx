import { FlaskConical } from "lucide-react";
import { useCallback } from "react";
import { db, type InputLogRow } from "@/lib/db";
import { formatDisplayDate, formatQuantity } from "@/lib/format";
import { EmptyState } from "@/shell/components/empty-state";
import { inputLogCsv } from "./report-csv";
import { recordLabel } from "./report-labels";
import { ReportPanel, useReport, type ReportTabProps } from "./report-panel";
import { ReportTable, type Column } from "./report-table";

const countText = (rows: readonly InputLogRow[]) =>
  `${rows.length} application${rows.length === 1 ? "" : "s"}`;

/** "Lot L-7 · Agro Inputs Ltd": where the product came from, as far as it is known. */
function source(row: InputLogRow): string {
  return [row.lot ? `Lot ${row.lot}` : null, row.supplier].filter(Boolean).join(" · ");
}

function InputTable({ rows, dense = false }: { rows: readonly InputLogRow[]; dense?: boolean }) {
  const columns: Column<InputLogRow>[] = [
    { label: "Date", value: (row) => formatDisplayDate(row.date), className: "whitespace-nowrap" },
    {
      label: "Cycle and Area",
      value: (row) =>
        row.area === null
          ? row.cycleName
          : `${row.cycleName}, ${formatQuantity(row.area, row.areaUnit)}`,
    },
    { label: "Record", value: recordLabel },
    { label: "Product", value: (row) => row.product ?? "" },
    {
      label: "Quantity",
      numeric: true,
      value: (row) => (row.quantity === null ? "" : formatQuantity(row.quantity, row.unit)),
    },
    { label: "Lot or Supplier", value: source },
    { label: "Notes", value: (row) => row.notes ?? "", className: "whitespace-pre-wrap" },
  ];
  return (
    <ReportTable
      label="Input log"
      dense={dense}
      columns={columns}
      rows={rows}
      rowKey={(_row, index) => String(index)}
    />
  );
}

/** Every product applied to a field in the period: what a certifier asks to see. */
export function InputLogTab({ farmId, farmName, period, covers }: ReportTabProps) {
  const from = period?.from;
  const to = period?.to;
  const load = useCallback(() => db.getInputLog(farmId, from ?? "", to ?? ""), [farmId, from, to]);
  const report = useReport(from && to ? load : null, "the input log");
  return (
    <ReportPanel
      title="Input Log"
      farmName={farmName}
      covers={covers}
      fileName={`input-log-${from}-to-${to}`}
      pdfName={`${from} to ${to}`}
      report={report}
      csv={inputLogCsv}
      printed={(rows) => (
        <>
          <p>
            {countText(rows)} of fertilizers, treatments and seed, with their stock lot or supplier.
          </p>
          <InputTable rows={rows} dense />
        </>
      )}
    >
      {(rows) =>
        rows.length === 0 ? (
          <EmptyState
            icon={FlaskConical}
            title="No inputs applied in this period"
            text="Treatments, fertilizations and plantings, and the stock the crops used, are listed here."
          />
        ) : (
          <>
            <p className="text-sm text-muted-foreground">{countText(rows)} in the period.</p>
            <div className="rounded-lg border bg-card p-2">
              <InputTable rows={rows} />
            </div>
          </>
        )
      }
    </ReportPanel>
  );
}
