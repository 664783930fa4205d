// The reports as CSV files, in the form of the sales exports (UTF-8 with a byte-order mark, every
// field quoted, CRLF rows, ISO dates, plain decimal amounts, the currency in its own column). A
// report with money ends in a "Total" row that repeats the screen's totals.
import type { HarvestLots, InputLogRow, ProfitAndLoss, SalesLedger } from "@/lib/db";
import { currencyCode } from "@/lib/format";
import { amount, cell, csv } from "@/screens/sales/sales-csv";
import { UNLINKED_LABEL, categoryLabel, recordLabel } from "./report-labels";

/** A quantity as a spreadsheet reads it: at most three decimals, no exponent. */
const quantity = (value: number | null | undefined) =>
  value === null || value === undefined || !Number.isFinite(value)
    ? '""'
    : `"${String(Number(value.toFixed(3)))}"`;

const EMPTY = '""';

export function profitAndLossCsv(report: ProfitAndLoss): string {
  const code = cell(currencyCode(report.currency));
  const line = (
    section: string,
    name: string,
    revenue: number | null,
    costs: number | null,
    margin: number | null,
    stockUsed: number | null = null,
  ) => [
    cell(section),
    cell(name),
    revenue === null ? EMPTY : amount(revenue),
    costs === null ? EMPTY : amount(costs),
    margin === null ? EMPTY : amount(margin),
    stockUsed === null ? EMPTY : amount(stockUsed),
    code,
  ];
  return csv(
    ["Section", "Line", "Revenue", "Costs", "Margin", "Stock Used", "Currency"],
    [
      ...report.costs.byCategory.map((row) =>
        line("Cost category", categoryLabel(row.category), null, row.amount, null),
      ),
      ...report.byMonth.map((row) => line("Month", row.month, row.revenue, row.costs, row.margin)),
      ...report.byCycle.map((row) =>
        line("Cycle", row.cycleName, row.revenue, row.costs, row.margin, row.stockUsed),
      ),
      ...report.byAnimalType.map((row) => line("Animal type", row.type, null, row.costs, null)),
      line(
        "Not linked",
        UNLINKED_LABEL,
        report.unlinked.revenue,
        report.unlinked.costs,
        report.unlinked.revenue - report.unlinked.costs,
      ),
      line(
        "Total",
        `${report.from} to ${report.to}`,
        report.revenue,
        report.costs.total,
        report.margin,
      ),
    ],
  );
}

export function salesLedgerCsv(ledger: SalesLedger): string {
  const code = cell(currencyCode(ledger.currency));
  return csv(
    [
      "Invoice No",
      "Date",
      "Due Date",
      "Customer",
      "Product",
      "Quantity",
      "Unit",
      "Subtotal",
      "Discount",
      "Tax",
      "Amount",
      "Commission",
      "Net",
      "Paid",
      "Balance",
      "Payment",
      "Delivery",
      "Status",
      "Currency",
    ],
    [
      ...ledger.rows.map((row) => [
        cell(row.invoiceNumber),
        cell(row.saleDate),
        cell(row.dueDate),
        cell(row.customerName),
        cell(row.product),
        quantity(row.quantity),
        cell(row.unit),
        amount(row.subtotal),
        amount(row.discount),
        amount(row.tax),
        amount(row.amount),
        amount(row.commission),
        amount(row.net),
        amount(row.paid),
        amount(row.balance),
        cell(row.paymentStatus),
        cell(row.deliveryStatus),
        cell(row.status),
        code,
      ]),
      [
        cell("Total"),
        cell(`${ledger.totals.count} sales, cancelled ones left out`),
        ...Array<string>(8).fill(EMPTY),
        amount(ledger.totals.amount),
        EMPTY,
        EMPTY,
        amount(ledger.totals.paid),
        amount(ledger.totals.balance),
        EMPTY,
        EMPTY,
        EMPTY,
        code,
      ],
    ],
  );
}

export function inputLogCsv(rows: readonly InputLogRow[]): string {
  return csv(
    [
      "Date",
      "Cycle",
      "Area",
      "Area Unit",
      "Record",
      "Product",
      "Quantity",
      "Unit",
      "Lot",
      "Supplier",
      "Notes",
    ],
    rows.map((row) => [
      cell(row.date),
      cell(row.cycleName),
      quantity(row.area),
      cell(row.areaUnit),
      cell(recordLabel(row)),
      cell(row.product),
      quantity(row.quantity),
      cell(row.unit),
      cell(row.lot),
      cell(row.supplier),
      cell(row.notes),
    ]),
  );
}

export function harvestLotsCsv(lots: HarvestLots): string {
  const code = cell(currencyCode(lots.currency));
  const revenue = lots.rows.reduce((sum, row) => sum + row.revenue, 0);
  return csv(
    [
      "Lot",
      "Harvest Date",
      "Cycle",
      "Crop",
      "Quantity",
      "Unit",
      "Grade",
      "Stock Items",
      "Sold",
      "Sales",
      "Customers",
      "Revenue",
      "Currency",
    ],
    [
      ...lots.rows.map((row) => [
        cell(row.batchNumber),
        cell(row.harvestDate),
        cell(row.cycleName),
        cell(row.cropName),
        quantity(row.quantity),
        cell(row.unit),
        cell(row.qualityGrade),
        quantity(row.stockItems),
        quantity(row.sold),
        quantity(row.salesCount),
        quantity(row.customers),
        amount(row.revenue),
        code,
      ]),
      [
        cell("Total"),
        cell(`${lots.rows.length} lots`),
        ...Array<string>(9).fill(EMPTY),
        amount(revenue),
        code,
      ],
    ],
  );
}
