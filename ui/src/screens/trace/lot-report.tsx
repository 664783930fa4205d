import type { BatchTrace, CycleMargin } from "@/lib/db";
import { formatDisplayDate, humanize } from "@/lib/format";
import { areaUnitShort } from "@/lib/units";
import { perUnit } from "@/screens/reports/cycle-margin-card";
import { money } from "@/screens/sales/sale-rules";
import {
  balanceText,
  lotSales,
  quantityText,
  recordsText,
  saleMoney,
  statusLabel,
  totalFigures,
} from "./trace-logic";

// Sized to stay on one page: the facts in two columns, the sales in one table, each item's
// movements as a count rather than a list.
const cell = { padding: "2px 6px", borderBottom: "1px solid #bbb", textAlign: "left" } as const;
const right = { ...cell, textAlign: "right" } as const;

function Pair({ label, value }: { label: string; value: string }) {
  return (
    <div style={{ display: "flex", gap: 8 }}>
      <span style={{ minWidth: 92, fontWeight: 600 }}>{label}</span>
      <span>{value}</span>
    </div>
  );
}

/** The one-page lot report that prints, or saves as PDF, from the trace screen. */
export function LotReport({
  trace,
  farmName,
  margin = null,
}: {
  trace: BatchTrace;
  farmName: string;
  /** The margin of the lot's cycle over its whole life, when read. */
  margin?: CycleMargin | null;
}) {
  const { batch, cycle, cropType } = trace;
  const sales = lotSales(trace);
  const crop = [cropType?.name ?? cycle?.name, cropType?.variety ?? cycle?.variety]
    .filter(Boolean)
    .join(", ");
  return (
    <article aria-label="Lot report" style={{ display: "grid", gap: 10 }}>
      <header style={{ display: "flex", justifyContent: "space-between", gap: 12 }}>
        <div>
          <div style={{ fontWeight: 700 }}>Ploverly Farm Management</div>
          <div>{farmName}</div>
        </div>
        <div style={{ textAlign: "right" }}>
          <div style={{ fontWeight: 700 }}>Lot Report {batch.batch_number}</div>
          <div>Printed {formatDisplayDate(new Date())}</div>
        </div>
      </header>

      <section style={{ display: "grid", gridTemplateColumns: "1fr 1fr", gap: "2px 16px" }}>
        <Pair label="Crop" value={crop || "Unknown crop"} />
        <Pair label="Cycle" value={cycle?.display_name ?? "Gone"} />
        <Pair
          label="Planted"
          value={cycle?.planting_date ? formatDisplayDate(cycle.planting_date) : "Not set"}
        />
        <Pair
          label="Area"
          value={
            cycle?.area_planted != null
              ? quantityText(cycle.area_planted, cycle.area_unit)
              : "Not set"
          }
        />
        <Pair label="Field records" value={recordsText(trace.records)} />
        <Pair label="Harvested" value={formatDisplayDate(batch.harvest_date)} />
        <Pair label="Quantity" value={quantityText(batch.quantity, batch.unit)} />
        <Pair label="Grade" value={batch.quality_grade ?? "Not specified"} />
        {trace.repackaging.map((run) => (
          <Pair
            key={run.id}
            label="Repackaged"
            value={`${formatDisplayDate(run.repackaging_date)}: ${quantityText(
              run.total_packages,
              "packages",
            )} of ${quantityText(run.package_size, run.package_unit)} (${humanize(run.packaging_type)})`}
          />
        ))}
        {trace.items.map((item) => (
          <Pair
            key={item.id}
            label="Stock item"
            value={`${item.product_name}: ${quantityText(item.quantity, item.unit)} in stock, ${
              item.movements.length
            } movement${item.movements.length === 1 ? "" : "s"}`}
          />
        ))}
      </section>

      <section>
        <div style={{ display: "flex", flexWrap: "wrap", gap: "2px 16px", fontWeight: 600 }}>
          {totalFigures(trace.totals).map((figure) => (
            <span key={figure.label}>
              {figure.label}: {figure.value}
            </span>
          ))}
        </div>
        <div>{balanceText(trace.totals)}</div>
      </section>

      {margin && (
        <section>
          <div style={{ fontWeight: 700 }}>Cycle margin</div>
          <div>
            Revenue {money(margin.revenue, margin.currency)} (direct{" "}
            {money(margin.revenueBySource.direct, margin.currency)}, traced{" "}
            {money(margin.revenueBySource.traced, margin.currency)}) · Costs{" "}
            {money(margin.costs.total, margin.currency)} (stock{" "}
            {money(margin.costs.stock, margin.currency)}, expenses{" "}
            {money(margin.costs.expenses, margin.currency)}) · Margin{" "}
            {money(margin.margin, margin.currency)} · per area{" "}
            {perUnit(
              margin.marginPerArea,
              margin.areaUnit ? areaUnitShort(margin.areaUnit) : null,
              margin.currency,
            )}{" "}
            · per yield unit {perUnit(margin.marginPerYieldUnit, margin.yieldUnit, margin.currency)}
          </div>
        </section>
      )}

      {trace.warnings.length > 0 && (
        <section>
          <div style={{ fontWeight: 700 }}>Does not reconcile</div>
          <ul style={{ margin: 0, paddingLeft: 18 }}>
            {trace.warnings.map((warning) => (
              <li key={warning}>{warning}</li>
            ))}
          </ul>
        </section>
      )}

      <section>
        <div style={{ fontWeight: 700 }}>Customers</div>
        {sales.length === 0 ? (
          <div>Nothing from this lot has been sold yet.</div>
        ) : (
          <table style={{ width: "100%", borderCollapse: "collapse" }}>
            <thead>
              <tr>
                <th style={cell}>Invoice No</th>
                <th style={cell}>Customer</th>
                <th style={cell}>Date</th>
                <th style={right}>Quantity</th>
                <th style={right}>Amount</th>
                <th style={cell}>Payment</th>
                <th style={cell}>Delivery</th>
              </tr>
            </thead>
            <tbody>
              {sales.map((sale) => (
                <tr key={sale.id}>
                  <td style={cell}>{sale.invoice_number}</td>
                  <td style={cell}>{sale.customer_name}</td>
                  <td style={cell}>{formatDisplayDate(sale.sale_date)}</td>
                  <td style={right}>{quantityText(sale.quantity, sale.unit)}</td>
                  <td style={right}>{saleMoney(sale.amount, sale.currency)}</td>
                  <td style={cell}>{statusLabel(sale.payment_status)}</td>
                  <td style={cell}>{statusLabel(sale.delivery_status)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
    </article>
  );
}
