// The listed expenses as a CSV file a spreadsheet opens as intended: UTF-8 with a byte-order
// mark, every field quoted, CRLF rows, ISO dates, plain decimal amounts, currency in its own column.
import type { ExpenseRow } from "@/lib/db";
import { CUSTOM_PREFIX } from "@/lib/format";
import { storedFlag } from "@/lib/stored-values";

const HEADER = [
  "Date",
  "Description",
  "Category",
  "Amount",
  "Currency",
  "Status",
  "Vendor",
  "Payment Method",
  "Receipt",
  "Tags",
];

// A spreadsheet runs text that starts like a formula; a leading apostrophe keeps it text.
function cell(value: string): string {
  const safe = /^[=+\-@\t\r]/.test(value) ? `'${value}` : value;
  return `"${safe.replaceAll('"', '""')}"`;
}

export function currencyCode(currency: string): string {
  return currency.startsWith(CUSTOM_PREFIX) ? currency.slice(CUSTOM_PREFIX.length) : currency;
}

export function expensesCsv(expenses: readonly ExpenseRow[], currency: string): string {
  const code = currencyCode(currency);
  const rows = expenses.map((expense) => [
    cell(expense.date ?? ""),
    cell(expense.description),
    cell(expense.category),
    // Numbers are never formula-like here, and a spreadsheet reads them as numbers.
    `"${(Number(expense.amount) || 0).toFixed(2)}"`,
    cell(code),
    cell(expense.status),
    cell(expense.vendor ?? ""),
    cell(expense.payment_method ?? ""),
    cell(storedFlag(expense.receipt) ? "yes" : "no"),
    cell(expense.tags ?? ""),
  ]);
  return "\uFEFF" + [HEADER.map(cell), ...rows].map((row) => row.join(",")).join("\r\n") + "\r\n";
}
