// Sales and what is owed as CSV files a spreadsheet opens as intended: UTF-8 with a byte-order
// mark, every field quoted, CRLF rows, ISO dates, plain decimal amounts, the currency in its own column.
import type { SaleRow, UnpaidSaleRow } from "@/lib/db";
import { currencyCode, invoiceNumber, saleAmount } from "./sale-rules";

// A spreadsheet runs text that starts like a formula; a leading apostrophe keeps it text.
export function cell(value: string | null | undefined): string {
  const text = value ?? "";
  const safe = /^[=+\-@\t\r]/.test(text) ? `'${text}` : text;
  return `"${safe.replaceAll('"', '""')}"`;
}

export const amount = (value: number) => `"${(Number(value) || 0).toFixed(2)}"`;

export function csv(header: string[], rows: string[][]): string {
  return "\uFEFF" + [header.map(cell), ...rows].map((row) => row.join(",")).join("\r\n") + "\r\n";
}

export function salesCsv(sales: readonly SaleRow[], currency: string): string {
  const code = currencyCode(currency);
  return csv(
    [
      "Invoice No",
      "Date",
      "Due Date",
      "Customer",
      "Contact",
      "Product",
      "Quantity",
      "Unit",
      "Amount",
      "Currency",
      "Payment",
      "Delivery",
    ],
    sales.map((sale) => [
      cell(invoiceNumber(sale)),
      cell(sale.sale_date),
      cell(sale.due_date),
      cell(sale.customer_name),
      cell(sale.customer_contact),
      cell(sale.product_name ?? ""),
      `"${sale.quantity}"`,
      cell(sale.unit),
      amount(saleAmount(sale)),
      cell(code),
      cell(sale.payment_status),
      cell(sale.delivery_status),
    ]),
  );
}

export const AGEING_LABELS: Record<UnpaidSaleRow["bucket"], string> = {
  not_due: "Not yet due",
  days_1_30: "1–30 days",
  days_31_60: "31–60 days",
  days_61_90: "61–90 days",
  over_90: "Over 90 days",
};

export function unpaidCsv(rows: readonly UnpaidSaleRow[], currency: string): string {
  const code = currencyCode(currency);
  return csv(
    [
      "Invoice No",
      "Customer",
      "Date",
      "Due Date",
      "Days Overdue",
      "Age",
      "Amount",
      "Paid",
      "Balance",
      "Currency",
    ],
    rows.map((row) => [
      cell(invoiceNumber(row)),
      cell(row.customer_name),
      cell(row.sale_date),
      cell(row.due_date),
      `"${row.days_overdue}"`,
      cell(AGEING_LABELS[row.bucket]),
      amount(row.amount),
      amount(row.paid),
      amount(row.balance),
      cell(code),
    ]),
  );
}
