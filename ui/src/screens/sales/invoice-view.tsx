import type { FarmInvoicing, SaleRow } from "@/lib/db";
import { parseCalendarDate } from "@/lib/dates";
import { formatDisplayDate, formatQuantity, humanize } from "@/lib/format";
import { PAYMENT_TERMS, invoiceNumber, labelOf, money, saleAmount } from "./sale-rules";

export interface InvoiceFarm {
  name?: string | null;
  location?: string | null;
}

/** The stored calendar day in the reader's date format. */
export function saleDate(day: string): string {
  return parseCalendarDate(day) ? formatDisplayDate(day) : day;
}

/** The seller as the invoice names them: the farm's invoicing details, blank ones left out. */
function SellerBlock({
  farm,
  invoicing,
}: {
  farm: InvoiceFarm | null;
  invoicing: FarmInvoicing | null;
}) {
  const name = invoicing?.business_name || farm?.name || "Farm Management";
  const address = invoicing?.address || farm?.location;
  return (
    <div aria-label="Seller" className="min-w-0">
      <p className="text-lg font-bold break-words">{name}</p>
      {invoicing?.business_name && farm?.name && farm.name !== name && (
        <p className="break-words">{farm.name}</p>
      )}
      {address && (
        <p className="break-words whitespace-pre-line text-muted-foreground">{address}</p>
      )}
      {invoicing?.phone && <p className="break-words">Phone: {invoicing.phone}</p>}
      {invoicing?.email && <p className="break-words">E-mail: {invoicing.email}</p>}
      {invoicing?.tax_number && <p className="break-words">Tax No: {invoicing.tax_number}</p>}
    </div>
  );
}

/** One sale as a customer invoice; the same markup is shown in the dialog and printed. */
export function InvoiceView({
  sale,
  farm,
  productName,
  invoicing = null,
  paid = 0,
}: {
  sale: SaleRow;
  farm: InvoiceFarm | null;
  productName: string;
  invoicing?: FarmInvoicing | null;
  /** What is paid so far (see paidAmount). */
  paid?: number;
}) {
  const amount = (value: number | null | undefined) => money(value ?? 0, sale.currency);
  const discount = sale.discount_amount ?? 0;
  const tax = sale.tax_amount ?? 0;
  const total = saleAmount(sale);
  const balance = Math.max(0, total - paid);
  return (
    <article aria-label="Invoice" className="flex flex-col gap-6 text-sm">
      <header className="flex flex-wrap justify-between gap-4 border-b pb-4">
        <SellerBlock farm={farm} invoicing={invoicing} />
        <div className="text-right">
          <p className="text-2xl font-bold tracking-wide uppercase">Invoice</p>
          <p className="font-mono font-semibold">{invoiceNumber(sale)}</p>
          <p>Date: {saleDate(sale.sale_date)}</p>
          {sale.due_date && <p className="font-semibold">Due Date: {saleDate(sale.due_date)}</p>}
          <p>
            Payment Terms:{" "}
            {labelOf(PAYMENT_TERMS, sale.payment_terms) || humanize(sale.payment_terms)}
          </p>
        </div>
      </header>

      <div className="grid gap-4 sm:grid-cols-2 print:grid-cols-2">
        <section>
          <h3 className="mb-1 font-semibold text-muted-foreground uppercase">Billed To</h3>
          <p className="font-medium break-words">{sale.customer_name}</p>
          {sale.customer_contact && <p className="break-words">Contact: {sale.customer_contact}</p>}
          {sale.customer_address && <p className="break-words">{sale.customer_address}</p>}
        </section>
        <section className="sm:text-right print:text-right">
          <h3 className="mb-1 font-semibold text-muted-foreground uppercase">Invoice Status</h3>
          <p>Payment: {sale.payment_status}</p>
          <p>Delivery: {humanize(sale.delivery_status)}</p>
        </section>
      </div>

      <div className="overflow-x-auto">
        <table className="w-full border-collapse">
          <thead>
            <tr className="border-b text-left">
              <th className="py-2 pr-3 font-semibold">Product / Description</th>
              <th className="py-2 pr-3 text-right font-semibold">Qty</th>
              <th className="py-2 pr-3 text-right font-semibold">Unit Price</th>
              <th className="py-2 text-right font-semibold">Amount</th>
            </tr>
          </thead>
          <tbody>
            <tr className="border-b align-top">
              <td className="py-2 pr-3">
                <p className="font-medium break-words">{productName}</p>
                <p className="text-xs text-muted-foreground">
                  Quality: {humanize(sale.quality_grade)} | Packaging:{" "}
                  {humanize(sale.packaging_type)}
                </p>
              </td>
              <td className="py-2 pr-3 text-right whitespace-nowrap">
                {formatQuantity(sale.quantity, sale.unit)}
              </td>
              <td className="py-2 pr-3 text-right whitespace-nowrap">{amount(sale.unit_price)}</td>
              <td className="py-2 text-right whitespace-nowrap">{amount(sale.total_value)}</td>
            </tr>
          </tbody>
        </table>
      </div>

      <dl
        aria-label="Totals"
        className="ml-auto grid w-full max-w-xs grid-cols-[1fr_auto] gap-y-1 [&>dd]:pl-4"
      >
        <dt>Subtotal:</dt>
        <dd className="text-right">{amount(sale.total_value)}</dd>
        {discount > 0 && (
          <>
            <dt>Discount ({sale.discount_percentage ?? 0}%):</dt>
            <dd className="text-right">-{amount(discount)}</dd>
          </>
        )}
        {tax > 0 && (
          <>
            <dt>Tax ({sale.tax_percentage ?? 0}%):</dt>
            <dd className="text-right">+{amount(tax)}</dd>
          </>
        )}
        <dt className="border-t pt-1 font-bold">Total Amount:</dt>
        <dd className="border-t pt-1 text-right font-bold">{amount(total)}</dd>
        {paid > 0 && (
          <>
            <dt>Amount Paid:</dt>
            <dd className="text-right">-{amount(paid)}</dd>
          </>
        )}
        <dt className="border-t pt-1 font-bold">Balance Due:</dt>
        <dd className="border-t pt-1 text-right font-bold">{amount(balance)}</dd>
      </dl>

      <footer className="border-t pt-4">
        <h3 className="mb-1 font-semibold">Payment Instructions / Notes</h3>
        <p className="break-words whitespace-pre-wrap text-muted-foreground">
          {sale.notes ||
            "Thank you for your business. Payment is expected according to the specified terms."}
        </p>
        {sale.payment_method && (
          <p className="mt-2">Preferred Payment Method: {humanize(sale.payment_method)}</p>
        )}
        {invoicing?.payment_details && (
          <div className="mt-2">
            <p className="font-semibold">How to Pay</p>
            <p className="break-words whitespace-pre-wrap">{invoicing.payment_details}</p>
          </div>
        )}
        {invoicing?.footer_note && (
          <p className="mt-3 break-words whitespace-pre-wrap">{invoicing.footer_note}</p>
        )}
        <p className="mt-4 text-xs text-muted-foreground">Made with Ploverly Farm Management</p>
      </footer>
    </article>
  );
}
