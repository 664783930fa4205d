// What customers owe: the unpaid sales by age, the customers list and each customer's statement.
import { ArrowLeft, Download, Plus, Printer, Receipt, RefreshCw, Save } from "lucide-react";
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { Link, Route, Routes, useParams } from "react-router";
import { toast } from "sonner";
import {
  db,
  type CustomerRow,
  type CustomerStatement,
  type FarmInvoicing,
  type UnpaidSales,
} from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { failureText } from "@/lib/errors";
import { printPage } from "@/lib/print";
import { revealFile, saveTextFile } from "@/lib/save-file";
import { Button } from "@/shell/components/button";
import { Card, CardContent } from "@/shell/components/card";
import { NoticeCard } from "@/shell/components/empty-state";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { PrintOnly } from "@/shell/components/print-only";
import { SearchField } from "@/shell/components/search-field";
import { Spinner } from "@/shell/components/spinner";
import { useFarmStore } from "@/state/farm-store";
import { saleDate } from "./invoice-view";
import { currencyCode, invoiceNumber, money } from "./sale-rules";
import { AgeingFigures, BUCKETS } from "./ageing-figures";
import { AGEING_LABELS, unpaidCsv } from "./sales-csv";

export function ReceivablesRoutes() {
  return (
    <Routes>
      <Route path="unpaid" element={<UnpaidScreen />} />
      <Route path="customers" element={<CustomersScreen />} />
      <Route path="customers/:customerId" element={<CustomerScreen />} />
    </Routes>
  );
}

/** The selected farm's currency code, read once. */
function useCurrency(farmId: string | undefined): string {
  const [currency, setCurrency] = useState("GHS");
  useEffect(() => {
    if (!farmId) return;
    let current = true;
    db.getOrCreateFarmSettings(farmId)
      .then((settings) => current && setCurrency(currencyCode(settings.currency)))
      .catch((error: unknown) => console.error("Error loading farm currency:", error));
    return () => {
      current = false;
    };
  }, [farmId]);
  return currency;
}

function Screen({
  title,
  subtitle,
  actions,
  children,
}: {
  title: string;
  subtitle: string;
  actions?: ReactNode;
  children: ReactNode;
}) {
  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <Link
        to="/sales"
        className="flex w-fit items-center gap-1 text-sm text-muted-foreground hover:underline"
      >
        <ArrowLeft aria-hidden="true" className="size-4" />
        Sales & Billing
      </Link>
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight break-words">{title}</h1>
          <p className="text-muted-foreground">{subtitle}</p>
        </div>
        {actions && <div className="flex flex-wrap gap-2">{actions}</div>}
      </div>
      {children}
    </div>
  );
}

function Failed({ what, retry }: { what: string; retry: () => void }) {
  return (
    <p className="flex flex-col items-center gap-3 py-10 text-muted-foreground">
      Failed to load {what}
      <Button variant="outline" size="sm" onClick={retry}>
        <RefreshCw aria-hidden="true" />
        Try again
      </Button>
    </p>
  );
}

function NoFarm() {
  return (
    <div className="p-4 md:p-6">
      <NoticeCard
        icon={Receipt}
        title="No Farm Selected"
        text="Please select a farm from the sidebar to see what is owed."
      />
    </div>
  );
}

const TH = "px-2 py-2 font-medium text-muted-foreground";
const TD = "px-2 py-2 align-top";

// --- Unpaid sales by age ------------------------------------------------------------------------

function UnpaidTable({ owed, currency }: { owed: UnpaidSales; currency: string }) {
  return (
    <table className="w-full border-collapse text-sm">
      <thead className="text-left">
        <tr>
          <th className={TH}>Invoice No</th>
          <th className={TH}>Customer</th>
          <th className={TH}>Due Date</th>
          <th className={TH}>Age</th>
          <th className={`${TH} text-right`}>Balance</th>
        </tr>
      </thead>
      <tbody>
        {owed.rows.map((row) => (
          <tr key={row.id} className="border-t">
            <td className={`${TD} font-mono text-xs`}>{invoiceNumber(row)}</td>
            <td className={`${TD} break-words`}>{row.customer_name}</td>
            <td className={`${TD} whitespace-nowrap`}>
              {row.due_date ? saleDate(row.due_date) : ""}
            </td>
            <td className={TD}>
              {AGEING_LABELS[row.bucket]}
              {row.days_overdue > 0 && (
                <span className="text-muted-foreground"> ({row.days_overdue} days)</span>
              )}
            </td>
            <td className={`${TD} text-right whitespace-nowrap tabular-nums`}>
              {money(row.balance, currency)}
            </td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr className="border-t font-bold">
          <td className={TD} colSpan={4}>
            Total Outstanding
          </td>
          <td className={`${TD} text-right whitespace-nowrap`}>
            {money(owed.totals.total, currency)}
          </td>
        </tr>
      </tfoot>
    </table>
  );
}

function UnpaidScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const currency = useCurrency(farm?.id);
  const [today] = useState(todayLocal);
  const [owed, setOwed] = useState<UnpaidSales | null>(null);
  const [failed, setFailed] = useState(false);

  const load = useCallback(async () => {
    if (!farm) return;
    setFailed(false);
    try {
      setOwed(await db.listUnpaidSales(farm.id, today));
    } catch (error) {
      console.error("Error loading unpaid sales:", error);
      setFailed(true);
    }
  }, [farm, today]);
  useEffect(() => {
    void load();
  }, [load]);

  if (!farm) return <NoFarm />;

  const exportCsv = async () => {
    if (!owed) return;
    try {
      const path = await saveTextFile(`unpaid-${today}.csv`, unpaidCsv(owed.rows, currency));
      toast.success("Unpaid sales exported successfully", {
        description: path ? `Saved to ${path}` : "Downloaded as CSV.",
        action: path ? { label: "Show", onClick: () => void revealFile(path) } : undefined,
      });
    } catch (error) {
      console.error("Error exporting unpaid sales:", error);
      toast.error("Failed to export unpaid sales", { description: failureText(error) });
    }
  };

  return (
    <Screen
      title="Unpaid Sales"
      subtitle={`What customers owe ${farm.name}, by days past the due date, as of ${saleDate(today)}.`}
      actions={
        <>
          <Button variant="outline" disabled={!owed} onClick={printPage}>
            <Printer aria-hidden="true" />
            Print
          </Button>
          <Button variant="outline" disabled={!owed} onClick={() => void exportCsv()}>
            <Download aria-hidden="true" />
            Export CSV
          </Button>
        </>
      }
    >
      {failed ? (
        <Failed what="unpaid sales" retry={() => void load()} />
      ) : !owed ? (
        <Spinner />
      ) : (
        <>
          <AgeingFigures owed={owed} currency={currency} />
          <div className="overflow-x-auto rounded-lg border bg-card p-2">
            {owed.rows.length === 0 ? (
              <p className="py-10 text-center text-muted-foreground">Nothing is owed.</p>
            ) : (
              <UnpaidTable owed={owed} currency={currency} />
            )}
          </div>
          <PrintOnly>
            <article aria-label="Unpaid sales report" className="flex flex-col gap-3">
              <p className="text-lg font-bold">{farm.name}: Unpaid Sales</p>
              <p>As of {saleDate(today)}</p>
              <p>
                {BUCKETS.map(
                  (bucket) => `${AGEING_LABELS[bucket]}: ${money(owed.totals[bucket], currency)}`,
                ).join(" · ")}
              </p>
              <UnpaidTable owed={owed} currency={currency} />
            </article>
          </PrintOnly>
        </>
      )}
    </Screen>
  );
}

// --- Customers ----------------------------------------------------------------------------------

function CustomersScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const currency = useCurrency(farm?.id);
  const [search, setSearch] = useState("");
  const [customers, setCustomers] = useState<CustomerRow[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [adding, setAdding] = useState(false);

  const load = useCallback(async () => {
    if (!farm) return;
    setFailed(false);
    try {
      setCustomers(await db.listCustomers(farm.id, search));
    } catch (error) {
      console.error("Error loading customers:", error);
      setFailed(true);
    }
  }, [farm, search]);
  useEffect(() => {
    void load();
  }, [load]);

  if (!farm) return <NoFarm />;
  return (
    <Screen
      title="Customers"
      subtitle={`Who ${farm.name} sells to, with what each has been invoiced and still owes.`}
      actions={
        <Button onClick={() => setAdding(true)}>
          <Plus aria-hidden="true" />
          New Customer
        </Button>
      }
    >
      {adding && (
        <CustomerForm
          farmId={farm.id}
          onDone={(saved) => {
            setAdding(false);
            if (saved) void load();
          }}
        />
      )}
      <SearchField
        label="Search customers"
        placeholder="Search by name or contact..."
        value={search}
        onChange={setSearch}
      />
      <div className="overflow-x-auto rounded-lg border bg-card p-2">
        {failed ? (
          <Failed what="customers" retry={() => void load()} />
        ) : !customers ? (
          <Spinner />
        ) : customers.length === 0 ? (
          <p className="py-10 text-center text-muted-foreground">No customers found.</p>
        ) : (
          <table className="w-full border-collapse text-sm">
            <thead className="text-left">
              <tr>
                <th className={TH}>Customer</th>
                <th className={`${TH} text-right`}>Sales</th>
                <th className={`${TH} text-right`}>Invoiced</th>
                <th className={`${TH} text-right`}>Paid</th>
                <th className={`${TH} text-right`}>Balance</th>
              </tr>
            </thead>
            <tbody>
              {customers.map((customer) => (
                <tr key={customer.id} className="border-t">
                  <td className={TD}>
                    <Link
                      to={`/sales/customers/${customer.id}`}
                      className="font-medium break-words underline-offset-2 hover:underline"
                    >
                      {customer.name}
                    </Link>
                    {customer.contact && (
                      <p className="text-xs text-muted-foreground">{customer.contact}</p>
                    )}
                  </td>
                  <td className={`${TD} text-right`}>{customer.sale_count ?? 0}</td>
                  <td className={`${TD} text-right whitespace-nowrap`}>
                    {money(customer.invoiced ?? 0, currency)}
                  </td>
                  <td className={`${TD} text-right whitespace-nowrap`}>
                    {money(customer.paid ?? 0, currency)}
                  </td>
                  <td className={`${TD} text-right font-semibold whitespace-nowrap`}>
                    {money(customer.balance ?? 0, currency)}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </Screen>
  );
}

/** Creates a customer, or edits `customer` when given. */
function CustomerForm({
  farmId,
  customer,
  onDone,
}: {
  farmId: string;
  customer?: CustomerRow;
  onDone: (saved: CustomerRow | null) => void;
}) {
  const [fields, setFields] = useState({
    name: customer?.name ?? "",
    contact: customer?.contact ?? "",
    address: customer?.address ?? "",
    tax_number: customer?.tax_number ?? "",
    notes: customer?.notes ?? "",
  });
  const [saving, setSaving] = useState(false);
  const set = (key: keyof typeof fields) => (value: string) =>
    setFields((current) => ({ ...current, [key]: value }));
  const labels: [keyof typeof fields, string][] = [
    ["name", "Name *"],
    ["contact", "Contact"],
    ["address", "Address"],
    ["tax_number", "Tax Number"],
    ["notes", "Notes"],
  ];

  const save = async () => {
    if (!fields.name.trim()) {
      toast.error("Customer name is required");
      return;
    }
    setSaving(true);
    try {
      const saved = await db.saveCustomer(farmId, { ...fields, id: customer?.id });
      toast.success("Customer saved");
      onDone(saved);
    } catch (error) {
      console.error("Error saving customer:", error);
      toast.error("Failed to save customer", { description: failureText(error) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <form
      aria-label={customer ? "Edit customer" : "New customer"}
      className="grid gap-3 rounded-lg border bg-card p-4 @xl:grid-cols-2"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
      noValidate
    >
      {labels.map(([key, label]) => (
        <FormField key={key} label={label}>
          <Input value={fields[key]} disabled={saving} onChange={(e) => set(key)(e.target.value)} />
        </FormField>
      ))}
      <div className="flex gap-2 @xl:col-span-2">
        <Button type="submit" disabled={saving}>
          {saving ? <Spinner /> : <Save aria-hidden="true" />}
          Save Customer
        </Button>
        <Button variant="outline" disabled={saving} onClick={() => onDone(null)}>
          Cancel
        </Button>
      </div>
    </form>
  );
}

// --- One customer and their statement -----------------------------------------------------------

function StatementView({
  statement,
  currency,
  seller,
  today,
}: {
  statement: CustomerStatement;
  currency: string;
  seller: string;
  today: string;
}) {
  const { customer, sales, totals } = statement;
  return (
    <article aria-label="Statement" className="flex flex-col gap-4 text-sm">
      <header className="flex flex-wrap justify-between gap-4">
        <div className="min-w-0">
          <p className="text-lg font-bold break-words">{seller}</p>
          <p className="font-semibold">Statement of Account</p>
          <p>Date: {saleDate(today)}</p>
        </div>
        <div className="min-w-0 text-right">
          <p className="font-medium break-words">{customer.name}</p>
          {customer.contact && <p className="break-words">{customer.contact}</p>}
          {customer.address && <p className="break-words">{customer.address}</p>}
          {customer.tax_number && <p>Tax No: {customer.tax_number}</p>}
        </div>
      </header>
      <div className="overflow-x-auto">
        <table className="w-full border-collapse">
          <thead className="text-left">
            <tr>
              <th className={TH}>Invoice No</th>
              <th className={TH}>Date</th>
              <th className={TH}>Due Date</th>
              <th className={`${TH} text-right`}>Amount</th>
              <th className={`${TH} text-right`}>Paid</th>
              <th className={`${TH} text-right`}>Balance</th>
            </tr>
          </thead>
          <tbody>
            {sales.map((sale) => (
              <tr key={sale.id} className="border-t">
                <td className={`${TD} font-mono text-xs`}>{invoiceNumber(sale)}</td>
                <td className={`${TD} whitespace-nowrap`}>{saleDate(sale.sale_date)}</td>
                <td className={`${TD} whitespace-nowrap`}>
                  {sale.due_date ? saleDate(sale.due_date) : ""}
                </td>
                <td className={`${TD} text-right whitespace-nowrap`}>
                  {money(sale.amount, currency)}
                </td>
                <td className={`${TD} text-right whitespace-nowrap`}>
                  {money(sale.paid, currency)}
                </td>
                <td className={`${TD} text-right whitespace-nowrap`}>
                  {money(sale.balance, currency)}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <dl
        aria-label="Statement totals"
        className="ml-auto grid w-full max-w-xs grid-cols-[1fr_auto] gap-y-1 [&>dd]:pl-4"
      >
        <dt>Total Invoiced:</dt>
        <dd className="text-right">{money(totals.invoiced, currency)}</dd>
        <dt>Total Paid:</dt>
        <dd className="text-right">{money(totals.paid, currency)}</dd>
        <dt className="border-t pt-1 font-bold">Balance Due:</dt>
        <dd className="border-t pt-1 text-right font-bold">{money(totals.balance, currency)}</dd>
      </dl>
    </article>
  );
}

function CustomerScreen() {
  const { customerId = "" } = useParams();
  const farm = useFarmStore((state) => state.selectedFarm);
  const currency = useCurrency(farm?.id);
  const [today] = useState(todayLocal);
  const [statement, setStatement] = useState<CustomerStatement | null>(null);
  const [invoicing, setInvoicing] = useState<FarmInvoicing | null>(null);
  const [failed, setFailed] = useState(false);
  const [editing, setEditing] = useState(false);

  const load = useCallback(async () => {
    setFailed(false);
    try {
      const read = await db.getCustomerStatement(customerId);
      setStatement(read);
      setInvoicing(await db.getFarmInvoicing(read.customer.farm_id));
    } catch (error) {
      console.error("Error loading customer:", error);
      setFailed(true);
    }
  }, [customerId]);
  useEffect(() => {
    void load();
  }, [load]);

  const name = statement?.customer.name ?? "Customer";
  const seller = invoicing?.business_name || farm?.name || "";
  return (
    <Screen
      title={name}
      subtitle="Every sale to this customer, what was paid and what is still owed."
      actions={
        statement && (
          <>
            <Button variant="outline" onClick={() => setEditing((open) => !open)}>
              Edit Customer
            </Button>
            <Button variant="outline" onClick={printPage}>
              <Printer aria-hidden="true" />
              Print Statement
            </Button>
          </>
        )
      }
    >
      {failed ? (
        <Failed what="the customer" retry={() => void load()} />
      ) : !statement ? (
        <Spinner />
      ) : (
        <>
          {editing && (
            <CustomerForm
              farmId={statement.customer.farm_id}
              customer={statement.customer}
              onDone={(saved) => {
                setEditing(false);
                if (saved) void load();
              }}
            />
          )}
          <section aria-label="Customer figures" className="grid grid-cols-1 gap-3 @xl:grid-cols-3">
            {(
              [
                ["Total Invoiced", statement.totals.invoiced],
                ["Total Paid", statement.totals.paid],
                ["Balance Due", statement.totals.balance],
              ] as const
            ).map(([label, value]) => (
              <Card key={label} role="group" aria-label={label} className="gap-1 py-3">
                <CardContent className="px-3">
                  <p className="text-xs text-muted-foreground">{label}</p>
                  <p className="text-lg font-bold break-words tabular-nums">
                    {money(value, currency)}
                  </p>
                </CardContent>
              </Card>
            ))}
          </section>
          <div className="rounded-lg border bg-card p-4">
            <StatementView
              statement={statement}
              currency={currency}
              seller={seller}
              today={today}
            />
          </div>
          <PrintOnly>
            <StatementView
              statement={statement}
              currency={currency}
              seller={seller}
              today={today}
            />
          </PrintOnly>
        </>
      )}
    </Screen>
  );
}
