import { RecordChanges } from "@/shell/components/record-changes";
import { ArrowLeft, Layers, RefreshCw, TriangleAlert } from "lucide-react";
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { Link, Route, Routes, useParams } from "react-router";
import { db, type BatchTrace, type SaleTrace } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { formatDisplayDate, humanize } from "@/lib/format";
import { Breadcrumb } from "@/screens/farms/breadcrumb";
import { CycleMarginCard, useCycleMargin } from "@/screens/reports/cycle-margin-card";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { NoticeCard } from "@/shell/components/empty-state";
import { PrintOnly } from "@/shell/components/print-only";
import { LoadingView } from "@/shell/components/spinner";
import { useFarmStore, type Farm } from "@/state/farm-store";
import { LotReport } from "./lot-report";
import { ReportActions } from "./report-actions";
import { quantityText, saleMoney, statusLabel } from "./trace-logic";
import { TraceView } from "./trace-view";

type Loaded<T> =
  | { state: "loading" }
  | { state: "failed"; message: string }
  | { state: "missing" }
  | { state: "found"; value: T };

const NOT_FOUND = /not found$/;

/** Loads what `load` reads whenever it changes; a "... not found" refusal is a missing record. */
function useLoaded<T>(load: () => Promise<T>, context: string) {
  const [loaded, setLoaded] = useState<Loaded<T>>({ state: "loading" });
  const reload = useCallback(async () => {
    setLoaded({ state: "loading" });
    try {
      setLoaded({ state: "found", value: await load() });
    } catch (error) {
      const message = failureText(error);
      if (NOT_FOUND.test(message)) {
        setLoaded({ state: "missing" });
        return;
      }
      console.error(context, error);
      setLoaded({ state: "failed", message });
    }
  }, [load, context]);
  useEffect(() => {
    void reload();
  }, [reload]);
  return { loaded, reload };
}

function Page({ children }: { children: ReactNode }) {
  return <div className="@container flex flex-col gap-6 p-4 md:p-6">{children}</div>;
}

function Missing({ title, text }: { title: string; text: string }) {
  return (
    <div className="p-4 md:p-6">
      <NoticeCard
        icon={TriangleAlert}
        title={title}
        text={text}
        action={
          <Button asChild variant="outline">
            <Link to="/inventory">
              <ArrowLeft aria-hidden="true" />
              Back to Inventory
            </Link>
          </Button>
        }
      />
    </div>
  );
}

function Failed({ title, message, retry }: { title: string; message: string; retry: () => void }) {
  return (
    <div className="p-4 md:p-6">
      <NoticeCard
        icon={TriangleAlert}
        title={title}
        text={message}
        action={
          <Button variant="outline" onClick={retry}>
            <RefreshCw aria-hidden="true" />
            Try again
          </Button>
        }
      />
    </div>
  );
}

function NoFarm() {
  return (
    <div className="p-4 md:p-6">
      <NoticeCard
        icon={Layers}
        title="No Farm Selected"
        text="Please select a farm from the sidebar to trace its lots."
      />
    </div>
  );
}

/** Heading, the chain and the printable report of one lot. */
function LotTrace({
  trace,
  farm,
  highlightSaleId,
  heading: Heading = "h1",
}: {
  trace: BatchTrace;
  farm: Farm;
  highlightSaleId?: string;
  heading?: "h1" | "h2";
}) {
  const crop = trace.cropType?.name ?? trace.cycle?.name ?? "Harvest";
  const margin = useCycleMargin(trace.cycle?.id);
  return (
    <>
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <Heading className="text-2xl font-bold tracking-tight break-words">
            Lot <span className="font-mono">{trace.batch.batch_number}</span>
          </Heading>
          <p className="text-muted-foreground">
            {crop} harvested {formatDisplayDate(trace.batch.harvest_date)}
          </p>
        </div>
        <ReportActions fileName={`Lot ${trace.batch.batch_number}`} />
      </div>
      <TraceView trace={trace} highlightSaleId={highlightSaleId} />
      {trace.cycle && <CycleMarginCard read={margin.read} retry={margin.retry} />}
      <PrintOnly>
        <LotReport
          trace={trace}
          farmName={farm.name}
          margin={trace.cycle && margin.read.state === "found" ? margin.read.margin : null}
        />
      </PrintOnly>
    </>
  );
}

/** "/trace/:batchId": a harvest batch from the field to its customers. */
export function BatchTraceScreen() {
  const { batchId = "" } = useParams();
  const farm = useFarmStore((state) => state.selectedFarm);
  const load = useCallback(() => db.traceBatch(batchId), [batchId]);
  const { loaded, reload } = useLoaded(load, "Error tracing lot:");

  if (!farm) return <NoFarm />;
  if (loaded.state === "loading")
    return <LoadingView text="Tracing lot..." className="min-h-[60vh]" />;
  if (loaded.state === "failed") {
    return (
      <Failed title="Failed to trace lot" message={loaded.message} retry={() => void reload()} />
    );
  }
  const trace = loaded.state === "found" ? loaded.value : null;
  // Only the selected farm's lots are shown here.
  if (!trace || trace.cycle?.farm_id !== farm.id) {
    return <Missing title="Lot Not Found" text="The lot you're looking for could not be found." />;
  }
  return (
    <Page>
      <Breadcrumb
        items={[
          { label: "Dashboard", to: "/dashboard" },
          { label: "Inventory", to: "/inventory" },
          { label: `Lot ${trace.batch.batch_number}` },
        ]}
      />
      <LotTrace trace={trace} farm={farm} />
    </Page>
  );
}

function SaleCard({ traced }: { traced: SaleTrace }) {
  const { sale } = traced;
  return (
    <Card role="region" aria-label="Sale">
      <CardHeader>
        <CardTitle>
          Sale <span className="font-mono">{sale.invoice_number}</span>
        </CardTitle>
        <CardDescription>
          {sale.customer_name} · {formatDisplayDate(sale.sale_date)}
        </CardDescription>
      </CardHeader>
      <CardContent>
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1.5 text-sm @2xl:grid-cols-[auto_1fr_auto_1fr]">
          <dt className="text-muted-foreground">Product</dt>
          <dd>
            {traced.item ? (
              <Link
                to={`/inventory/${traced.item.id}`}
                className="underline-offset-4 hover:underline"
              >
                {traced.item.product_name}
              </Link>
            ) : (
              (sale.product_name ?? "Farm Produce")
            )}
          </dd>
          <dt className="text-muted-foreground">Quantity</dt>
          <dd>{quantityText(sale.quantity, sale.unit)}</dd>
          <dt className="text-muted-foreground">Amount</dt>
          <dd>{saleMoney(sale.amount, sale.currency)}</dd>
          <dt className="text-muted-foreground">Payment</dt>
          <dd>{statusLabel(sale.payment_status)}</dd>
          <dt className="text-muted-foreground">Delivery</dt>
          <dd>{statusLabel(sale.delivery_status)}</dd>
          {sale.customer_contact && (
            <>
              <dt className="text-muted-foreground">Contact</dt>
              <dd>{sale.customer_contact}</dd>
            </>
          )}
        </dl>
        <RecordChanges
          farmId={sale.farm_id}
          recordId={sale.id}
          version={`${sale.payment_status}:${sale.delivery_status}`}
          className="mt-4"
        />
      </CardContent>
    </Card>
  );
}

/** "/trace/sale/:saleId": a sale traced back to its lot and the field it grew in. */
export function SaleTraceScreen() {
  const { saleId = "" } = useParams();
  const farm = useFarmStore((state) => state.selectedFarm);
  const load = useCallback(() => db.traceSale(saleId), [saleId]);
  const { loaded, reload } = useLoaded(load, "Error tracing sale:");

  if (!farm) return <NoFarm />;
  if (loaded.state === "loading") {
    return <LoadingView text="Tracing sale..." className="min-h-[60vh]" />;
  }
  if (loaded.state === "failed") {
    return (
      <Failed title="Failed to trace sale" message={loaded.message} retry={() => void reload()} />
    );
  }
  const traced = loaded.state === "found" ? loaded.value : null;
  if (!traced || traced.sale.farm_id !== farm.id) {
    return (
      <Missing title="Sale Not Found" text="The sale you're looking for could not be found." />
    );
  }
  const { sale, trace, cycle } = traced;
  return (
    <Page>
      <Breadcrumb
        items={[
          { label: "Dashboard", to: "/dashboard" },
          { label: "Sales", to: "/sales" },
          { label: `Trace ${sale.invoice_number}` },
        ]}
      />
      <h1 className="text-2xl font-bold tracking-tight">Trace of {sale.invoice_number}</h1>
      <SaleCard traced={traced} />
      {trace ? (
        <LotTrace trace={trace} farm={farm} highlightSaleId={sale.id} heading="h2" />
      ) : (
        <Card role="region" aria-label="Origin">
          <CardHeader>
            <CardTitle>
              {traced.cycleDeleted ? "Crop cycle deleted" : "Not from a harvest lot"}
            </CardTitle>
            <CardDescription>
              {traced.cycleDeleted && traced.item
                ? `${traced.item.product_name} came from a harvest whose crop cycle was deleted, so its lot can no longer be traced.`
                : traced.item
                  ? `${traced.item.product_name} was not made from a harvest batch, so there is no lot to trace.`
                  : "The stock item of this sale is gone, so its lot cannot be traced."}
            </CardDescription>
          </CardHeader>
          {cycle && (
            <CardContent className="text-sm">
              Recorded against the crop cycle{" "}
              <Link
                to={`/farms/${cycle.farm_id}/crops/${cycle.id}`}
                className="font-medium underline-offset-4 hover:underline"
              >
                {cycle.display_name}
              </Link>{" "}
              ({humanize(cycle.status)}).
            </CardContent>
          )}
        </Card>
      )}
    </Page>
  );
}

/** Everything under "/trace/". */
export function TraceRoutes() {
  return (
    <Routes>
      <Route path="sale/:saleId" element={<SaleTraceScreen />} />
      <Route path=":batchId" element={<BatchTraceScreen />} />
    </Routes>
  );
}
