import { useFarmRight } from "@/lib/rights";
import { FileText, HandCoins } from "lucide-react";
import { memo, useEffect, type ReactNode } from "react";
import type { SaleRow } from "@/lib/db";
import { formatQuantity, humanize } from "@/lib/format";
import { Badge, toneClasses, type Tone } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { useWindowedRows } from "@/shell/components/windowed-rows";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import { TraceSaleButton } from "@/screens/trace/trace-links";
import { saleDate } from "./invoice-view";
import {
  DELIVERY_STATUSES,
  PAYMENT_STATUSES,
  invoiceNumber,
  isOverdue,
  money,
  saleAmount,
  type Option,
} from "./sale-rules";

const PAYMENT_BADGES: Record<string, [string, Tone]> = {
  paid: ["Paid", "green"],
  partial: ["Partial", "yellow"],
  overdue: ["Overdue", "red"],
};

function StatusBadge({ status }: { status: [string, Tone] }) {
  return (
    <Badge variant="outline" className={toneClasses[status[1]]}>
      {status[0]}
    </Badge>
  );
}

function StatusSelect({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: string;
  options: Option[];
  onChange: (value: string) => void;
}) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger aria-label={label} className="h-8 w-[7.5rem] text-xs">
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {options.map((option) => (
          <SelectItem key={option.value} value={option.value}>
            {option.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

const COLUMNS = [
  "Invoice No",
  "Customer",
  "Date",
  "Product",
  "Quantity",
  "Final Amt",
  "Payment / Delivery",
  "Actions",
];

// Below about 900 pixels of screen the rows become cards: each cell on its own line under its
// column's name, so nothing needs sideways scrolling.
const CARD_ROW =
  "@max-4xl:m-2 @max-4xl:grid @max-4xl:grid-cols-2 @max-4xl:gap-x-4 @max-4xl:gap-y-2 @max-4xl:rounded-lg @max-4xl:border @max-4xl:p-3";
const CARD_CELL =
  "@max-4xl:block @max-4xl:max-w-none @max-4xl:min-w-0 @max-4xl:p-0 @max-4xl:before:mb-0.5 @max-4xl:before:block @max-4xl:before:text-xs @max-4xl:before:text-muted-foreground @max-4xl:before:content-[attr(data-label)]";

function Cell({
  label,
  className,
  children,
}: {
  label: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <td data-label={label} className={`px-2 py-2.5 ${CARD_CELL} ${className ?? ""}`}>
      {children}
    </td>
  );
}

function MessageRow({ children }: { children: ReactNode }) {
  return (
    <tr className="@max-4xl:block">
      <td
        colSpan={COLUMNS.length}
        className="px-2 py-10 text-center text-muted-foreground @max-4xl:block"
      >
        {children}
      </td>
    </tr>
  );
}

interface SaleTableRowProps {
  sale: SaleRow;
  currency: string;
  /** The reader's day, YYYY-MM-DD: an unpaid sale due before it shows as overdue. */
  today: string;
  onPaymentStatus: (sale: SaleRow, status: string) => void;
  onDeliveryStatus: (sale: SaleRow, status: string) => void;
  onInvoice: (sale: SaleRow) => void;
  onPayment?: (sale: SaleRow) => void;
}

// A row draws again only when its sale changes: typing a search or reading on leaves the rows
// already drawn alone.
const SaleTableRow = memo(function SaleTableRow({
  sale,
  currency,
  today,
  onPaymentStatus,
  onDeliveryStatus,
  onInvoice,
  onPayment,
}: SaleTableRowProps) {
  const number = invoiceNumber(sale);
  const overdue = isOverdue(sale, today);
  const canManage = useFarmRight("manage");
  const payment: [string, Tone] = overdue
    ? ["Overdue", "red"]
    : (PAYMENT_BADGES[sale.payment_status] ?? ["Pending", "grey"]);
  return (
    <tr className={`border-t align-top ${CARD_ROW}`}>
      <Cell label="Invoice No" className="font-mono text-xs font-semibold whitespace-nowrap">
        {number}
      </Cell>
      <Cell label="Customer" className="max-w-32 min-w-24">
        <p className="font-medium break-words">{sale.customer_name}</p>
        {sale.customer_contact && (
          <p className="text-xs break-words text-muted-foreground">{sale.customer_contact}</p>
        )}
      </Cell>
      <Cell label="Date" className="whitespace-nowrap">
        <p>{saleDate(sale.sale_date)}</p>
        {sale.due_date && (
          <p
            className={`text-xs ${overdue ? "font-semibold text-destructive" : "text-muted-foreground"}`}
          >
            Due {saleDate(sale.due_date)}
          </p>
        )}
      </Cell>
      <Cell label="Product" className="max-w-32 min-w-24">
        <p className="break-words">{sale.product_name || "Farm Produce"}</p>
        <p className="text-xs text-muted-foreground">
          Grade: {humanize(sale.quality_grade)} | {humanize(sale.packaging_type)}
        </p>
      </Cell>
      <Cell label="Quantity" className="whitespace-nowrap">
        {formatQuantity(sale.quantity, sale.unit)}
      </Cell>
      <Cell label="Final Amt" className="font-semibold whitespace-nowrap">
        {money(saleAmount(sale), currency)}
      </Cell>
      <Cell label="Payment / Delivery">
        <div className="flex flex-col items-start gap-1.5">
          {/* The select names the stored status; the badge tells what it does not. */}
          {(overdue || !canManage) && <StatusBadge status={payment} />}
          {canManage ? (
            <>
              <StatusSelect
                label={`Payment status of ${number}`}
                value={sale.payment_status}
                options={PAYMENT_STATUSES}
                onChange={(status) => onPaymentStatus(sale, status)}
              />
              <StatusSelect
                label={`Delivery status of ${number}`}
                value={sale.delivery_status}
                options={DELIVERY_STATUSES}
                onChange={(status) => onDeliveryStatus(sale, status)}
              />
            </>
          ) : (
            <span className="text-xs text-muted-foreground">
              Delivery: {humanize(sale.delivery_status)}
            </span>
          )}
        </div>
      </Cell>
      <Cell label="Actions" className="@max-4xl:col-span-2">
        <div className="flex w-32 flex-wrap gap-1.5 @max-4xl:w-auto">
          <Button variant="outline" size="sm" onClick={() => onInvoice(sale)}>
            <FileText aria-hidden="true" />
            Invoice
          </Button>
          {onPayment && sale.payment_status !== "paid" && (
            <Button
              variant="outline"
              size="icon"
              className="size-8"
              aria-label={`Record payment for ${number}`}
              title="Record payment"
              onClick={() => onPayment(sale)}
            >
              <HandCoins aria-hidden="true" />
            </Button>
          )}
          <TraceSaleButton saleId={sale.id} invoice={number} />
        </div>
      </Cell>
    </tr>
  );
});

export interface SalesTableProps {
  sales: readonly SaleRow[];
  loading: boolean;
  /** Shown instead of the rows when set (a failed load, with its retry). */
  message?: ReactNode;
  currency: string;
  /** Told the index of the last row drawn, so more rows can be read before the end shows. */
  onShown?: (lastIndex: number) => void;
  onPaymentStatus: (sale: SaleRow, status: string) => void;
  onDeliveryStatus: (sale: SaleRow, status: string) => void;
  onInvoice: (sale: SaleRow) => void;
  onPayment?: (sale: SaleRow) => void;
  /** The reader's day, YYYY-MM-DD. */
  today: string;
}

export function SalesTable({
  sales,
  loading,
  message,
  currency,
  onShown,
  onPaymentStatus,
  onDeliveryStatus,
  onInvoice,
  onPayment,
  today,
}: SalesTableProps) {
  // Years of sales: only the rows near the visible part of the page are drawn.
  const rows = useWindowedRows(sales, { columns: COLUMNS.length });
  const lastShown = rows.first + rows.visible.length - 1;
  useEffect(() => {
    if (lastShown >= 0) onShown?.(lastShown);
  }, [lastShown, onShown]);
  return (
    <div className="overflow-x-auto rounded-lg border bg-card">
      <table className="w-full border-collapse text-sm @max-4xl:block">
        <thead className="bg-muted/50 text-left @max-4xl:hidden">
          <tr>
            {COLUMNS.map((column) => (
              <th
                key={column}
                scope="col"
                className="px-2 py-2.5 font-medium whitespace-nowrap text-muted-foreground"
              >
                {column}
              </th>
            ))}
          </tr>
        </thead>
        {rows.before}
        <tbody ref={rows.body} className="@max-4xl:block">
          {loading ? (
            <MessageRow>Loading sales history...</MessageRow>
          ) : message ? (
            <MessageRow>{message}</MessageRow>
          ) : sales.length === 0 ? (
            <MessageRow>No sales transactions found matching the criteria.</MessageRow>
          ) : (
            rows.visible.map((sale) => (
              <SaleTableRow
                key={sale.id}
                sale={sale}
                currency={currency}
                today={today}
                onPaymentStatus={onPaymentStatus}
                onDeliveryStatus={onDeliveryStatus}
                onInvoice={onInvoice}
                onPayment={onPayment}
              />
            ))
          )}
        </tbody>
        {rows.after}
      </table>
    </div>
  );
}
