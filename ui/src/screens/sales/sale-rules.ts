// What the sales screens compute from stored sales: invoice numbers, the amount shown and money
// as these screens print it. The list's search, filters and figures are the host's (listSalesPage).
import type { SaleRow } from "@/lib/db";
import { currencyCode, formatMoney } from "@/lib/format";

export interface Option {
  value: string;
  label: string;
}

export const PAYMENT_TERMS: Option[] = [
  { value: "immediate", label: "Immediate / Cash on Delivery" },
  { value: "net_7", label: "Net 7 Days" },
  { value: "net_15", label: "Net 15 Days" },
  { value: "net_30", label: "Net 30 Days" },
  { value: "net_60", label: "Net 60 Days" },
];

export const PAYMENT_METHODS: Option[] = [
  { value: "cash", label: "Cash" },
  { value: "mobile_money", label: "Mobile Money" },
  { value: "bank_transfer", label: "Bank Transfer" },
  { value: "check", label: "Check" },
  { value: "credit", label: "Store Credit" },
];

export const PAYMENT_STATUSES: Option[] = [
  { value: "pending", label: "Pending" },
  { value: "partial", label: "Partial" },
  { value: "paid", label: "Paid" },
  { value: "overdue", label: "Overdue" },
];

export const DELIVERY_STATUSES: Option[] = [
  { value: "pending", label: "Pending" },
  { value: "in_transit", label: "In Transit" },
  { value: "delivered", label: "Delivered" },
  { value: "cancelled", label: "Cancelled" },
];

export const PAYMENT_FILTERS: Option[] = [
  { value: "all", label: "All Payment Statuses" },
  { value: "paid", label: "Paid" },
  { value: "partial", label: "Partial" },
  { value: "pending", label: "Pending" },
  { value: "overdue", label: "Overdue" },
];

export const DELIVERY_FILTERS: Option[] = [
  { value: "all", label: "All Delivery Statuses" },
  ...DELIVERY_STATUSES,
];

/** The stored invoice number, else "INV-" and the id's first eight characters in capitals (a
 * sale stored without one, e.g. by an import, until the next start numbers it). */
export function invoiceNumber(sale: Pick<SaleRow, "id" | "invoice_number">): string {
  return sale.invoice_number || derivedInvoiceNumber(sale);
}

/** What the sales table always shows, stored number or not. */
export function derivedInvoiceNumber(sale: Pick<SaleRow, "id">): string {
  return `INV-${sale.id.slice(0, 8).toUpperCase()}`;
}

const num = (value: number | null | undefined) => (Number.isFinite(value) ? Number(value) : 0);

/** The final amount when stored and not 0, else subtotal − discount + tax. */
export function saleAmount(sale: SaleRow): number {
  if (sale.final_amount) return num(sale.final_amount);
  return num(sale.total_value) - num(sale.discount_amount) + num(sale.tax_amount);
}

/** What is paid: the payments' sum, else the whole amount for a sale marked paid without any. */
export function paidAmount(sale: SaleRow, payments: readonly { amount: number }[]): number {
  if (payments.length > 0) return payments.reduce((sum, payment) => sum + payment.amount, 0);
  return sale.payment_status === "paid" ? saleAmount(sale) : 0;
}

/** Unpaid or part paid and due before `today` (YYYY-MM-DD). */
export function isOverdue(sale: SaleRow, today: string): boolean {
  if (sale.payment_status === "overdue") return true;
  return (
    (sale.payment_status === "pending" || sale.payment_status === "partial") &&
    !!sale.due_date &&
    sale.due_date < today
  );
}

/** The screen's search text and status filters ("all" keeps every status), applied on the host. */
export interface SalesFilter {
  search: string;
  payment: string;
  delivery: string;
}

/** Subtotal − discount + tax from the form's text; unreadable numbers count as 0. */
export function estimatedTotal(
  quantity: string,
  unitPrice: string,
  discountPercentage: string,
  taxPercentage: string,
): number {
  const read = (text: string) => parseFloat(text) || 0;
  const subtotal = read(quantity) * read(unitPrice);
  const discount = (read(discountPercentage) * subtotal) / 100;
  const tax = (read(taxPercentage) * (subtotal - discount)) / 100;
  return subtotal - discount + tax;
}

export { currencyCode };

/** "GHS 1,234.50": the sales screens show money in the code form of the one money formatter. */
export function money(amount: number, currency: string | null | undefined): string {
  return formatMoney(amount, currency, { code: true });
}

export function labelOf(options: Option[], value: string | null | undefined): string {
  return options.find((option) => option.value === value)?.label ?? value ?? "";
}
