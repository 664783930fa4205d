import { Allowed } from "@/shell/components/allowed";
import { failureText } from "@/lib/errors";
import {
  Banknote,
  Clock,
  Download,
  FileText,
  Plus,
  Users,
  Receipt,
  RefreshCw,
  Wallet,
  type LucideIcon,
} from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { Link } from "react-router";
import { db, type SaleRow, type SalesSummary } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { humanize } from "@/lib/format";
import { revealFile, saveTextFile } from "@/lib/save-file";
import { usePagedList } from "@/lib/use-paged-list";
import { Button } from "@/shell/components/button";
import { SearchField } from "@/shell/components/search-field";
import { Card, CardContent } from "@/shell/components/card";
import { NoticeCard } from "@/shell/components/empty-state";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import { useFarmStore } from "@/state/farm-store";
import { InvoiceDialog } from "./invoice-dialog";
import { RecordPaymentDialog } from "./record-payment-dialog";
import { RecordSaleDialog } from "./record-sale-dialog";
import { salesCsv } from "./sales-csv";
import {
  DELIVERY_FILTERS,
  PAYMENT_FILTERS,
  currencyCode,
  money,
  paidAmount,
  saleAmount,
  type Option,
  type SalesFilter,
} from "./sale-rules";
import { SalesTable } from "./sales-table";
import { cn } from "@/lib/cn";

/** Sales read at a time: a few screenfuls of table rows. */
const SALES_PAGE = 100;

function StatCard({
  title,
  value,
  caption,
  icon: Icon,
}: {
  title: string;
  value: string;
  caption: string;
  icon: LucideIcon;
}) {
  return (
    <Card role="group" aria-label={title} className="gap-1 py-4">
      <CardContent className="flex items-start justify-between gap-3 px-4">
        <div className="min-w-0">
          <p className="truncate text-sm text-muted-foreground">{title}</p>
          {/* Never cut: a long amount wraps after its code rather than losing digits. */}
          <p
            className={cn(
              "font-bold leading-tight tabular-nums break-words",
              value.length > 14 ? "text-lg" : "text-xl",
            )}
            title={value}
          >
            {value}
          </p>
          <p className="text-xs text-muted-foreground">{caption}</p>
        </div>
        <Icon aria-hidden="true" className="size-5 shrink-0 text-muted-foreground" />
      </CardContent>
    </Card>
  );
}

function FilterSelect({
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
      <SelectTrigger aria-label={label} className="w-full @2xl:w-52">
        <SelectValue placeholder={label} />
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

export function SalesScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const [filter, setFilter] = useState<SalesFilter>({
    search: "",
    payment: "all",
    delivery: "all",
  });

  if (!farm) {
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={Receipt}
          title="No Farm Selected"
          text="Please select a farm from the sidebar to record and follow up sales."
        />
      </div>
    );
  }
  // One list per farm: another farm's sales never show while this one's first page is read.
  return <FarmSales key={farm.id} farmId={farm.id} filter={filter} onFilter={setFilter} />;
}

const NO_FIGURES: SalesSummary = { total: 0, collected: 0, unpaid: 0, overdue: 0, count: 0 };

function failedToLoad(error: unknown) {
  console.error("Error loading sales:", error);
  toast.error("Failed to load sales history");
}

function FarmSales({
  farmId,
  filter,
  onFilter,
}: {
  farmId: string;
  filter: SalesFilter;
  onFilter: (update: (current: SalesFilter) => SalesFilter) => void;
}) {
  const [currency, setCurrency] = useState("GHS");
  const [recordOpen, setRecordOpen] = useState(false);
  const [invoiceSale, setInvoiceSale] = useState<SaleRow | null>(null);
  const [invoiceOpen, setInvoiceOpen] = useState(false);
  const [paying, setPaying] = useState<{ sale: SaleRow; balance: number } | null>(null);
  const [exporting, setExporting] = useState(false);
  // Read once per visit: a sale due yesterday is overdue today.
  const [today] = useState(todayLocal);

  // The search and filters are applied on the host; "all" and a blank search keep every sale.
  const fetchPage = useCallback(
    async (offset: number, limit: number) => {
      try {
        return await db.listSalesPage(farmId, { ...filter, today }, offset, limit);
      } catch (error) {
        failedToLoad(error);
        throw error;
      }
    },
    [farmId, filter, today],
  );
  const list = usePagedList(fetchPage, SALES_PAGE);

  const loadCurrency = useCallback(async () => {
    try {
      setCurrency(currencyCode((await db.getOrCreateFarmSettings(farmId)).currency));
    } catch (error) {
      failedToLoad(error);
    }
  }, [farmId]);
  useEffect(() => {
    void loadCurrency();
  }, [loadCurrency]);

  const stats = list.summary ?? NO_FIGURES;
  const { reload } = list;
  // The rows' handlers stay the same while the search changes, so drawn rows are not redrawn.
  const latestReload = useRef(reload);
  useEffect(() => {
    latestReload.current = reload;
  }, [reload]);

  const setFilterField = (field: keyof SalesFilter) => (value: string) => {
    onFilter((current) => ({ ...current, [field]: value }));
  };

  const changePayment = useCallback((sale: SaleRow, status: string) => {
    void (async () => {
      try {
        await db.updateSalePaymentStatus(sale.id, status);
        toast.success(`Payment status updated to ${status}`);
        await latestReload.current();
      } catch (error) {
        console.error("Error updating payment status:", error);
        toast.error("Failed to update payment status", { description: failureText(error) });
      }
    })();
  }, []);
  const changeDelivery = useCallback((sale: SaleRow, status: string) => {
    void (async () => {
      try {
        await db.updateSaleDeliveryStatus(sale.id, status);
        toast.success(`Delivery status updated to ${humanize(status)}`);
        await latestReload.current();
      } catch (error) {
        console.error("Error updating delivery status:", error);
        toast.error("Failed to update delivery status", { description: failureText(error) });
      }
    })();
  }, []);
  const openInvoice = useCallback((sale: SaleRow) => {
    setInvoiceSale(sale);
    setInvoiceOpen(true);
  }, []);
  const openPayment = useCallback((sale: SaleRow) => {
    void (async () => {
      try {
        const payments = await db.listSalePayments(sale.id);
        setPaying({ sale, balance: Math.max(0, saleAmount(sale) - paidAmount(sale, payments)) });
      } catch (error) {
        console.error("Error loading payments:", error);
        toast.error("Failed to load payments", { description: failureText(error) });
      }
    })();
  }, []);
  const exportCsv = async () => {
    setExporting(true);
    try {
      const rows = await list.fetchAll();
      const path = await saveTextFile(`sales-${today}.csv`, salesCsv(rows, currency));
      const count = `${rows.length} sale${rows.length === 1 ? "" : "s"}`;
      toast.success("Sales exported successfully", {
        description: path ? `${count} saved to ${path}` : `${count} downloaded as CSV.`,
        action: path ? { label: "Show", onClick: () => void revealFile(path) } : undefined,
      });
    } catch (error) {
      console.error("Error exporting sales:", error);
      toast.error("Failed to export sales", { description: failureText(error) });
    } finally {
      setExporting(false);
    }
  };

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0 flex-1 basis-72">
          <h1 className="text-2xl font-bold tracking-tight">Sales & Billing</h1>
          <p className="text-muted-foreground">
            Manage farm product sales, track payments, and generate print-ready customer invoices.
          </p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button asChild variant="outline">
            <Link to="/sales/unpaid">
              <Clock aria-hidden="true" />
              Unpaid
            </Link>
          </Button>
          <Button asChild variant="outline">
            <Link to="/sales/customers">
              <Users aria-hidden="true" />
              Customers
            </Link>
          </Button>
          <Button variant="outline" disabled={exporting} onClick={() => void exportCsv()}>
            <Download aria-hidden="true" />
            Export CSV
          </Button>
          <Allowed right="manage">
            <Button onClick={() => setRecordOpen(true)}>
              <Plus aria-hidden="true" />
              Record Sale
            </Button>
          </Allowed>
        </div>
      </div>

      <section
        aria-label="Sales figures"
        className="grid grid-cols-2 gap-3 @4xl:grid-cols-4 @4xl:gap-4"
      >
        <StatCard
          title="Total Sales Value"
          value={money(stats.total, currency)}
          caption="Gross sales recorded"
          icon={Banknote}
        />
        <StatCard
          title="Collected Payments"
          value={money(stats.collected, currency)}
          caption="Payments received"
          icon={Wallet}
        />
        <StatCard
          title="Unpaid Receivables"
          value={money(stats.unpaid, currency)}
          caption={
            stats.overdue > 0.005
              ? `${money(stats.overdue, currency)} overdue`
              : "Pending and partial invoices"
          }
          icon={Receipt}
        />
        <StatCard
          title="Total Invoices"
          value={String(stats.count)}
          caption="Transactions recorded"
          icon={FileText}
        />
      </section>

      <div className="flex flex-col gap-3 @2xl:flex-row">
        <SearchField
          label="Search sales"
          placeholder="Search by customer name, product or invoice no..."
          value={filter.search}
          onChange={setFilterField("search")}
          className="flex-1"
        />
        <FilterSelect
          label="Payment Status"
          value={filter.payment}
          options={PAYMENT_FILTERS}
          onChange={setFilterField("payment")}
        />
        <FilterSelect
          label="Delivery Status"
          value={filter.delivery}
          options={DELIVERY_FILTERS}
          onChange={setFilterField("delivery")}
        />
      </div>

      <SalesTable
        sales={list.rows}
        loading={list.loading && list.rows.length === 0}
        message={
          list.error && list.rows.length === 0 ? (
            <span className="flex flex-col items-center gap-3">
              Failed to load sales history
              <Button
                variant="outline"
                size="sm"
                onClick={() => {
                  void reload();
                  void loadCurrency();
                }}
              >
                <RefreshCw aria-hidden="true" />
                Try again
              </Button>
            </span>
          ) : undefined
        }
        currency={currency}
        onShown={list.showThrough}
        onPaymentStatus={changePayment}
        onDeliveryStatus={changeDelivery}
        onInvoice={openInvoice}
        onPayment={openPayment}
        today={today}
      />

      <RecordSaleDialog
        open={recordOpen}
        onOpenChange={setRecordOpen}
        onSaleRecorded={() => void reload()}
      />
      <InvoiceDialog
        open={invoiceOpen}
        onOpenChange={setInvoiceOpen}
        sale={invoiceSale}
        onSaleChanged={() => void reload()}
      />
      <RecordPaymentDialog
        open={paying !== null}
        onOpenChange={(open) => !open && setPaying(null)}
        sale={paying?.sale ?? null}
        balance={paying?.balance ?? 0}
        onRecorded={() => void reload()}
      />
    </div>
  );
}
