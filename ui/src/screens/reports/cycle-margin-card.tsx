import { RefreshCw, Scale } from "lucide-react";
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { db, type CycleMargin } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { areaUnitShort } from "@/lib/units";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { Spinner } from "@/shell/components/spinner";
import { money } from "@/screens/sales/sale-rules";
import { categoryLabel } from "./report-labels";

export type MarginRead =
  | { state: "loading" }
  | { state: "failed"; message: string }
  | { state: "found"; margin: CycleMargin };

const DASH = "—";

/** "GHS 120.00 / ha", or a dash when there is nothing to divide by. */
export function perUnit(value: number | null, unit: string | null, currency: string): string {
  return value === null || !unit ? DASH : `${money(value, currency)} / ${unit}`;
}

function Figure({ label, value, note }: { label: string; value: string; note?: ReactNode }) {
  return (
    <div role="group" aria-label={label} className="flex min-w-0 flex-col gap-0.5">
      <span className="text-sm text-muted-foreground">{label}</span>
      <span className="text-lg font-bold break-words tabular-nums">{value}</span>
      {note && <span className="text-xs text-muted-foreground">{note}</span>}
    </div>
  );
}

/** Reads a cycle's margin, again whenever `version` changes; no cycle reads nothing. */
export function useCycleMargin(cycleId: string | null | undefined, version?: unknown) {
  const [read, setRead] = useState<MarginRead>({ state: "loading" });
  const [attempt, setAttempt] = useState(0);
  const retry = useCallback(() => setAttempt((value) => value + 1), []);
  useEffect(() => {
    if (!cycleId) return;
    let current = true;
    db.getCycleMargin(cycleId).then(
      (margin) => current && setRead({ state: "found", margin }),
      (error: unknown) => {
        console.error("Error loading the crop's margin:", error);
        if (current) setRead({ state: "failed", message: failureText(error) });
      },
    );
    return () => {
      current = false;
    };
  }, [cycleId, version, attempt]);
  return { read, retry };
}

/**
 * What a cycle earned over its whole life: its sales (recorded against it, or traced to it
 * through its lots) less the stock it used and the expenses linked to it.
 */
export function CycleMarginCard({ read, retry }: { read: MarginRead; retry: () => void }) {
  return (
    <Card role="region" aria-label="Margin">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Scale aria-hidden="true" className="size-4 text-muted-foreground" />
          Margin
        </CardTitle>
        <CardDescription>
          Sales of this crop, less the stock it used and the expenses linked to it
        </CardDescription>
      </CardHeader>
      <CardContent className="@container">
        {read.state === "loading" ? (
          <div role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
            <Spinner />
            Loading margin...
          </div>
        ) : read.state === "failed" ? (
          <div role="alert" className="flex flex-wrap items-center gap-3 text-sm">
            <span>Failed to load the margin: {read.message}</span>
            <Button variant="outline" size="sm" onClick={retry}>
              <RefreshCw aria-hidden="true" />
              Try again
            </Button>
          </div>
        ) : (
          <MarginFigures margin={read.margin} />
        )}
      </CardContent>
    </Card>
  );
}

/** The card for one cycle, read by itself (the cycle detail screen). */
export function CycleMarginPanel({ cycleId, version }: { cycleId: string; version?: unknown }) {
  const { read, retry } = useCycleMargin(cycleId, version);
  return <CycleMarginCard read={read} retry={retry} />;
}

function MarginFigures({ margin }: { margin: CycleMargin }) {
  const { currency, costs } = margin;
  const cash = (value: number) => money(value, currency);
  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-2 gap-4 @2xl:grid-cols-5">
        <Figure
          label="Revenue"
          value={cash(margin.revenue)}
          note={`Direct ${cash(margin.revenueBySource.direct)} · Traced ${cash(
            margin.revenueBySource.traced,
          )}`}
        />
        <Figure
          label="Costs"
          value={cash(costs.total)}
          note={`Stock ${cash(costs.stock)} · Expenses ${cash(costs.expenses)}`}
        />
        <Figure label="Margin" value={cash(margin.margin)} />
        <Figure
          label="Margin per Area"
          value={perUnit(
            margin.marginPerArea,
            margin.areaUnit ? areaUnitShort(margin.areaUnit) : null,
            currency,
          )}
          note={margin.area === null ? "No area planted" : undefined}
        />
        <Figure
          label="Margin per Yield Unit"
          value={perUnit(margin.marginPerYieldUnit, margin.yieldUnit, currency)}
          note={margin.yield === null ? "No yield recorded" : undefined}
        />
      </div>
      {costs.byCategory.length > 0 && (
        <ul aria-label="Costs by category" className="divide-y text-sm">
          {costs.byCategory.map((cost) => (
            <li
              key={`${cost.source}-${cost.category}`}
              className="flex flex-wrap items-center justify-between gap-2 py-1.5"
            >
              <span>
                {categoryLabel(cost.category)}{" "}
                <span className="text-xs text-muted-foreground">
                  ({cost.source === "stock" ? "stock used" : "expense"})
                </span>
              </span>
              <span className="tabular-nums">{cash(cost.amount)}</span>
            </li>
          ))}
        </ul>
      )}
      {costs.uncosted > 0 && (
        <p className="text-xs text-muted-foreground">
          {costs.uncosted === 1
            ? "1 use of stock had no cost recorded and counts as nothing."
            : `${costs.uncosted} uses of stock had no cost recorded and count as nothing.`}
        </p>
      )}
      <p className="text-xs text-muted-foreground">
        {margin.sales} sale{margin.sales === 1 ? "" : "s"} counted; cancelled sales are left out.
      </p>
    </div>
  );
}
