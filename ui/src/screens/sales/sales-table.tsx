import { Allowed } from "@/shell/components/allowed";
import { FileText } from "lucide-react";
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
  derivedInvoiceNumber,
  money,
  saleAmount,
  type Option,
} from "./sale-rules";

const PAYMENT_BADGES: Record<string, [string, Tone]> = {
  paid: ["Paid", "green"],
  partial: ["Partial", "yellow"],
  overdue: ["Overdue", "red"],
};
const DELIVERY_BADGES: Record<string, [string, Tone]> = {
  delivered: ["Delivered", "green"],
  in_transit: ["In Transit", "blue"],
  cancelled: ["Cancelled", "red"],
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
      <SelectTrigger aria-label={label} className="h-8 w-[6.5rem] text-xs">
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
  "Payment",
  "Delivery",
  "Actions",
];

function MessageRow({ children }: { children: ReactNode }) {
  return (
    <tr>
      <td colSpan={COLUMNS.length} className="px-2 py-10 text-center text-muted-foreground">
        {children}
      </td>
    </tr>
  );
}

interface SaleTableRowProps {
  sale: SaleRow;
  currency: string;
  onPaymentStatus: (sale: SaleRow, status: string) => void;
  onDeliveryStatus: (sale: SaleRow, status: string) => void;
  onInvoice: (sale: SaleRow) => void;
}

// A row draws again only when its sale changes: typing a search or reading on leaves the rows
// already drawn alone.
const SaleTableRow = memo(function SaleTableRow({
  sale,
  currency,
  onPaymentStatus,
  onDeliveryStatus,
  onInvoice,
}: SaleTableRowProps) {
  const number = derivedInvoiceNumber(sale);
  return (
    <tr className="border-t align-top">
      <td className="px-2 py-2.5 font-mono text-xs font-semibold whitespace-nowrap">{number}</td>
      <td className="max-w-44 min-w-28 px-2 py-2.5">
        <p className="font-medium break-words">{sale.customer_name}</p>
        {sale.customer_contact && (
          <p className="text-xs break-words text-muted-foreground">{sale.customer_contact}</p>
        )}
      </td>
      <td className="px-2 py-2.5 whitespace-nowrap">{saleDate(sale.sale_date)}</td>
      <td className="max-w-44 min-w-32 px-2 py-2.5">
        <p className="break-words">{sale.product_name || "Farm Produce"}</p>
        <p className="text-xs text-muted-foreground">
          Grade: {humanize(sale.quality_grade)} | {humanize(sale.packaging_type)}
        </p>
      </td>
      <td className="px-2 py-2.5 whitespace-nowrap">{formatQuantity(sale.quantity, sale.unit)}</td>
      <td className="px-2 py-2.5 font-semibold whitespace-nowrap">
        {money(saleAmount(sale), currency)}
      </td>
      <td className="px-2 py-2.5">
        <div className="flex flex-col items-start gap-1.5">
          <StatusBadge status={PAYMENT_BADGES[sale.payment_status] ?? ["Pending", "grey"]} />
          <Allowed right="manage">
            <StatusSelect
              label={`Payment status of ${number}`}
              value={sale.payment_status}
              options={PAYMENT_STATUSES}
              onChange={(status) => onPaymentStatus(sale, status)}
            />
          </Allowed>
        </div>
      </td>
      <td className="px-2 py-2.5">
        <div className="flex flex-col items-start gap-1.5">
          <StatusBadge status={DELIVERY_BADGES[sale.delivery_status] ?? ["Pending", "yellow"]} />
          <Allowed right="manage">
            <StatusSelect
              label={`Delivery status of ${number}`}
              value={sale.delivery_status}
              options={DELIVERY_STATUSES}
              onChange={(status) => onDeliveryStatus(sale, status)}
            />
          </Allowed>
        </div>
      </td>
      <td className="px-2 py-2.5">
        <div className="flex flex-wrap gap-1.5">
          <Button variant="outline" size="sm" onClick={() => onInvoice(sale)}>
            <FileText aria-hidden="true" />
            Invoice
          </Button>
          <TraceSaleButton saleId={sale.id} invoice={number} />
        </div>
      </td>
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
}: SalesTableProps) {
  // Years of sales: only the rows near the visible part of the page are drawn.
  const rows = useWindowedRows(sales, { columns: COLUMNS.length });
  const lastShown = rows.first + rows.visible.length - 1;
  useEffect(() => {
    if (lastShown >= 0) onShown?.(lastShown);
  }, [lastShown, onShown]);
  return (
    <div className="overflow-x-auto rounded-lg border bg-card">
      <table className="w-full min-w-[50rem] border-collapse text-sm">
        <thead className="bg-muted/50 text-left">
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
        <tbody ref={rows.body}>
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
                onPaymentStatus={onPaymentStatus}
                onDeliveryStatus={onDeliveryStatus}
                onInvoice={onInvoice}
              />
            ))
          )}
        </tbody>
        {rows.after}
      </table>
    </div>
  );
}
