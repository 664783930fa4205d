import { Layers } from "lucide-react";
import { useCallback } from "react";
import { Link } from "react-router";
import { db, type HarvestLotRow, type HarvestLots } from "@/lib/db";
import { formatDisplayDate, formatQuantity, humanize } from "@/lib/format";
import { EmptyState } from "@/shell/components/empty-state";
import { money } from "@/screens/sales/sale-rules";
import { harvestLotsCsv } from "./report-csv";
import { ReportPanel, useReport, type ReportTabProps } from "./report-panel";
import { ReportTable, type Column } from "./report-table";

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? "" : "s"}`;

function LotsTable({ lots, dense = false }: { lots: HarvestLots; dense?: boolean }) {
  const revenue = lots.rows.reduce((sum, row) => sum + row.revenue, 0);
  const columns: Column<HarvestLotRow>[] = [
    {
      label: "Lot",
      className: "whitespace-nowrap",
      value: (row) =>
        dense ? (
          row.batchNumber
        ) : (
          <Link
            to={`/trace/${row.batchId}`}
            className="font-mono underline-offset-4 hover:underline"
          >
            {row.batchNumber}
          </Link>
        ),
    },
    {
      label: "Harvested",
      value: (row) => formatDisplayDate(row.harvestDate),
      className: "whitespace-nowrap",
    },
    {
      label: "Cycle",
      value: (row) => [row.cycleName, row.cropName].filter(Boolean).join(" · ") || "Gone",
    },
    { label: "Quantity", numeric: true, value: (row) => formatQuantity(row.quantity, row.unit) },
    { label: "Grade", value: (row) => humanize(row.qualityGrade) },
    {
      label: "Sold",
      value: (row) =>
        row.salesCount === 0
          ? "Not sold yet"
          : `${formatQuantity(row.sold)} in ${plural(row.salesCount, "sale")} to ${plural(
              row.customers,
              "customer",
            )}`,
    },
    { label: "Revenue", numeric: true, value: (row) => money(row.revenue, lots.currency) },
  ];
  return (
    <ReportTable
      label="Harvest lots"
      dense={dense}
      columns={columns}
      rows={lots.rows}
      rowKey={(row) => row.batchId}
      footer={[
        "Total",
        plural(lots.rows.length, "lot"),
        "",
        "",
        "",
        "",
        money(revenue, lots.currency),
      ]}
    />
  );
}

/** The lots harvested in the period and where each went. */
export function HarvestLotsTab({ farmId, farmName, period, covers }: ReportTabProps) {
  const from = period?.from;
  const to = period?.to;
  const load = useCallback(
    () => db.getHarvestLots(farmId, from ?? "", to ?? ""),
    [farmId, from, to],
  );
  const report = useReport(from && to ? load : null, "the harvest lots");
  return (
    <ReportPanel
      title="Harvest Lots"
      farmName={farmName}
      covers={covers}
      fileName={`harvest-lots-${from}-to-${to}`}
      pdfName={`${from} to ${to}`}
      report={report}
      csv={harvestLotsCsv}
      printed={(lots) => <LotsTable lots={lots} dense />}
    >
      {(lots) =>
        lots.rows.length === 0 ? (
          <EmptyState
            icon={Layers}
            title="No harvests in this period"
            text="Each harvest lot with a date in the period is listed with its sales."
          />
        ) : (
          <div className="rounded-lg border bg-card p-2">
            <LotsTable lots={lots} />
          </div>
        )
      }
    </ReportPanel>
  );
}
