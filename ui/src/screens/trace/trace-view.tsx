import { CircleCheck, Package, Receipt, Scissors, Sprout, TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "react-router";
import type { BatchTrace, TraceItem } from "@/lib/db";
import { cn } from "@/lib/cn";
import { formatDisplayDate, humanize } from "@/lib/format";
import { Badge, toneClasses } from "@/shell/components/badge";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import {
  balanceText,
  lotSales,
  quantityText,
  recordsText,
  saleMoney,
  statusLabel,
  totalFigures,
} from "./trace-logic";

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="min-w-0 break-words">{children}</dd>
    </>
  );
}

function Facts({ children }: { children: ReactNode }) {
  return <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1.5 text-sm">{children}</dl>;
}

function Step({
  icon: Icon,
  title,
  description,
  children,
}: {
  icon: typeof Sprout;
  title: string;
  description: string;
  children: ReactNode;
}) {
  return (
    <Card role="region" aria-label={title}>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Icon aria-hidden="true" className="size-4 text-muted-foreground" />
          {title}
        </CardTitle>
        <CardDescription>{description}</CardDescription>
      </CardHeader>
      <CardContent>{children}</CardContent>
    </Card>
  );
}

/** Whether the lot's figures add up, and where they do not. */
export function ReconcileNotice({ trace }: { trace: BatchTrace }) {
  if (trace.reconciled) {
    return (
      <p className="flex items-center gap-2 text-sm text-green-700 dark:text-green-400">
        <CircleCheck aria-hidden="true" className="size-4 shrink-0" />
        The figures reconcile: {balanceText(trace.totals)}.
      </p>
    );
  }
  return (
    <div
      role="alert"
      className="rounded-lg border border-yellow-500/50 bg-yellow-50 p-4 text-sm text-yellow-900 dark:bg-yellow-950/40 dark:text-yellow-100"
    >
      <p className="flex items-center gap-2 font-semibold">
        <TriangleAlert aria-hidden="true" className="size-4 shrink-0" />
        The figures of this lot do not reconcile
      </p>
      <ul className="mt-2 list-disc space-y-1 pl-6">
        {trace.warnings.map((warning) => (
          <li key={warning}>{warning}</li>
        ))}
      </ul>
    </div>
  );
}

export function TotalsRow({ trace }: { trace: BatchTrace }) {
  return (
    <section aria-label="Lot totals" className="grid grid-cols-2 gap-3 @2xl:grid-cols-5">
      {totalFigures(trace.totals).map((figure) => (
        <Card key={figure.label} role="group" aria-label={figure.label} className="gap-1 py-3">
          <CardContent className="px-4">
            <p className="truncate text-sm text-muted-foreground">{figure.label}</p>
            <p className="truncate text-lg font-bold" title={figure.value}>
              {figure.value}
            </p>
          </CardContent>
        </Card>
      ))}
    </section>
  );
}

function FieldStep({ trace }: { trace: BatchTrace }) {
  const { cycle, cropType } = trace;
  return (
    <Step icon={Sprout} title="Field" description="The crop and the cycle it was grown in">
      {!cycle ? (
        <p className="text-sm text-muted-foreground">The crop cycle of this lot is gone.</p>
      ) : (
        <Facts>
          <Fact label="Crop">
            {cropType?.name ?? cycle.name ?? "Unknown crop"}
            {(cropType?.variety ?? cycle.variety) && ` (${cropType?.variety ?? cycle.variety})`}
            {cropType?.category && ` · ${cropType.category}`}
          </Fact>
          <Fact label="Cycle">
            <Link
              to={`/farms/${cycle.farm_id}/crops/${cycle.id}`}
              className="font-medium underline-offset-4 hover:underline"
            >
              {cycle.display_name}
            </Link>{" "}
            <span className="text-muted-foreground">({cycle.status})</span>
          </Fact>
          <Fact label="Planted">
            {cycle.planting_date ? formatDisplayDate(cycle.planting_date) : "Not set"}
          </Fact>
          <Fact label="Area">
            {cycle.area_planted != null
              ? quantityText(cycle.area_planted, cycle.area_unit)
              : "Not set"}
          </Fact>
          <Fact label="Field records">{recordsText(trace.records)}</Fact>
        </Facts>
      )}
    </Step>
  );
}

function HarvestStep({ trace }: { trace: BatchTrace }) {
  const { batch } = trace;
  return (
    <Step icon={Scissors} title="Harvest" description="The batch as it came off the field">
      <Facts>
        <Fact label="Batch">
          <span className="font-mono">{batch.batch_number}</span>
        </Fact>
        <Fact label="Date">{formatDisplayDate(batch.harvest_date)}</Fact>
        <Fact label="Quantity">{quantityText(batch.quantity, batch.unit)}</Fact>
        <Fact label="Grade">{batch.quality_grade ?? "Not specified"}</Fact>
        {batch.notes && <Fact label="Notes">{batch.notes}</Fact>}
      </Facts>
    </Step>
  );
}

function RepackagingStep({ trace }: { trace: BatchTrace }) {
  return (
    <Step icon={Package} title="Repackaging" description="How the harvest was packed for sale">
      {trace.repackaging.length === 0 ? (
        <p className="text-sm text-muted-foreground">Stored as harvested, not repackaged.</p>
      ) : (
        <div className="grid gap-3">
          {trace.repackaging.map((run) => (
            <Facts key={run.id}>
              <Fact label="Date">{formatDisplayDate(run.repackaging_date)}</Fact>
              <Fact label="Packed">
                {quantityText(run.original_quantity, run.original_unit)} into{" "}
                {quantityText(run.total_packages, "packages")} of{" "}
                {quantityText(run.package_size, run.package_unit)}
              </Fact>
              <Fact label="Packaging">
                {humanize(run.packaging_type)}
                {run.packaging_material && ` (${run.packaging_material})`}
              </Fact>
              {run.waste_quantity > 0 && (
                <Fact label="Expected waste">
                  {quantityText(run.waste_quantity, run.original_unit)}
                </Fact>
              )}
              {run.repackaging_location && <Fact label="Location">{run.repackaging_location}</Fact>}
            </Facts>
          ))}
        </div>
      )}
    </Step>
  );
}

function signed(value: number) {
  return value > 0 ? `+${quantityText(value, "")}` : quantityText(value, "");
}

function ItemMovements({ item }: { item: TraceItem }) {
  return (
    <div className="grid gap-2">
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <Link
          to={`/inventory/${item.id}`}
          className="font-medium underline-offset-4 hover:underline"
        >
          {item.product_name}
        </Link>
        <span className="text-sm text-muted-foreground">
          {quantityText(item.quantity, item.unit)} in stock · {humanize(item.status)}
        </span>
      </div>
      <div className="max-h-72 overflow-auto rounded-md border">
        <table
          className="w-full min-w-[32rem] text-sm"
          aria-label={`Movements of ${item.product_name}`}
        >
          <thead className="bg-muted/50 text-left text-muted-foreground">
            <tr>
              <th className="px-2 py-1.5 font-medium">Date</th>
              <th className="px-2 py-1.5 font-medium">Type</th>
              <th className="px-2 py-1.5 text-right font-medium">Change</th>
              <th className="px-2 py-1.5 text-right font-medium">Balance</th>
              <th className="px-2 py-1.5 font-medium">Reason</th>
            </tr>
          </thead>
          <tbody>
            {item.movements.map((movement) => (
              <tr key={movement.id} className="border-t">
                <td className="px-2 py-1.5 whitespace-nowrap">
                  {formatDisplayDate(movement.movement_date)}
                </td>
                <td className="px-2 py-1.5">{humanize(movement.movement_type)}</td>
                <td className="px-2 py-1.5 text-right whitespace-nowrap">
                  {signed(movement.quantity_change)}
                </td>
                <td className="px-2 py-1.5 text-right">
                  {quantityText(movement.new_quantity, "")}
                </td>
                <td className="px-2 py-1.5 break-words">{movement.reason}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </div>
  );
}

function StockStep({ trace }: { trace: BatchTrace }) {
  return (
    <Step
      icon={Package}
      title="Stock"
      description="What was made from the batch, and every movement"
    >
      {trace.items.length === 0 ? (
        <p className="text-sm text-muted-foreground">
          Nothing from this batch has been taken into stock.
        </p>
      ) : (
        <div className="grid gap-5">
          {trace.items.map((item) => (
            <ItemMovements key={item.id} item={item} />
          ))}
        </div>
      )}
    </Step>
  );
}

function SalesStep({ trace, highlightSaleId }: { trace: BatchTrace; highlightSaleId?: string }) {
  const sales = lotSales(trace);
  return (
    <Step icon={Receipt} title="Customers" description="Every sale of this lot">
      {sales.length === 0 ? (
        <p className="text-sm text-muted-foreground">Nothing from this lot has been sold yet.</p>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full min-w-[40rem] text-sm" aria-label="Sales of this lot">
            <thead className="text-left text-muted-foreground">
              <tr>
                <th className="px-2 py-1.5 font-medium">Invoice No</th>
                <th className="px-2 py-1.5 font-medium">Customer</th>
                <th className="px-2 py-1.5 font-medium">Date</th>
                <th className="px-2 py-1.5 text-right font-medium">Quantity</th>
                <th className="px-2 py-1.5 text-right font-medium">Amount</th>
                <th className="px-2 py-1.5 font-medium">Payment</th>
                <th className="px-2 py-1.5 font-medium">Delivery</th>
              </tr>
            </thead>
            <tbody>
              {sales.map((sale) => (
                <tr
                  key={sale.id}
                  aria-current={sale.id === highlightSaleId ? "true" : undefined}
                  className={cn("border-t", sale.id === highlightSaleId && "bg-accent")}
                >
                  <td className="px-2 py-1.5 font-mono text-xs whitespace-nowrap">
                    {sale.invoice_number}
                  </td>
                  <td className="px-2 py-1.5">
                    <p className="font-medium break-words">{sale.customer_name}</p>
                    {sale.customer_contact && (
                      <p className="text-xs text-muted-foreground">{sale.customer_contact}</p>
                    )}
                  </td>
                  <td className="px-2 py-1.5 whitespace-nowrap">
                    {formatDisplayDate(sale.sale_date)}
                  </td>
                  <td className="px-2 py-1.5 text-right whitespace-nowrap">
                    {quantityText(sale.quantity, sale.unit)}
                  </td>
                  <td className="px-2 py-1.5 text-right whitespace-nowrap">
                    {saleMoney(sale.amount, sale.currency)}
                  </td>
                  <td className="px-2 py-1.5">
                    <Badge
                      variant="outline"
                      className={toneClasses[sale.payment_status === "paid" ? "green" : "grey"]}
                    >
                      {statusLabel(sale.payment_status)}
                    </Badge>
                  </td>
                  <td className="px-2 py-1.5">{statusLabel(sale.delivery_status)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </Step>
  );
}

/** The chain of one lot from the field to its customers, for the screen. */
export function TraceView({
  trace,
  highlightSaleId,
}: {
  trace: BatchTrace;
  highlightSaleId?: string;
}) {
  return (
    <div className="@container grid gap-4">
      <ReconcileNotice trace={trace} />
      <TotalsRow trace={trace} />
      <div className="grid gap-4 @3xl:grid-cols-3">
        <FieldStep trace={trace} />
        <HarvestStep trace={trace} />
        <RepackagingStep trace={trace} />
      </div>
      <SalesStep trace={trace} highlightSaleId={highlightSaleId} />
      <StockStep trace={trace} />
    </div>
  );
}
