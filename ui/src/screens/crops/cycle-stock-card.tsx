import { Package } from "lucide-react";
import { useEffect, useState } from "react";
import { db, type CycleStockUse } from "@/lib/db";
import { formatCurrency, formatDisplayDate, formatQuantity } from "@/lib/format";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";

type Uses = { state: "loading" } | { state: "failed" } | { state: "found"; rows: CycleStockUse[] };

/**
 * The stock a cycle used, at its start and in its records, each at the unit cost it had on the
 * day it was used. Read again whenever `version` changes.
 */
export function CycleStockCard({
  cycleId,
  farmId,
  version,
}: {
  cycleId: string;
  farmId: string;
  version?: unknown;
}) {
  const [uses, setUses] = useState<Uses>({ state: "loading" });
  const [currency, setCurrency] = useState("GHS");
  useEffect(() => {
    let current = true;
    db.listCycleStockUsage(cycleId)
      .then((rows) => current && setUses({ state: "found", rows }))
      .catch((error: unknown) => {
        console.error("Error loading the stock used by this crop:", error);
        if (current) setUses({ state: "failed" });
      });
    return () => {
      current = false;
    };
  }, [cycleId, version]);
  useEffect(() => {
    if (!farmId) return;
    let current = true;
    db.getOrCreateFarmSettings(farmId)
      .then((settings) => current && setCurrency(settings.currency || "GHS"))
      .catch((error: unknown) => console.error("Error loading farm settings:", error));
    return () => {
      current = false;
    };
  }, [farmId]);

  if (uses.state === "failed") {
    return (
      <p role="alert" className="text-sm text-muted-foreground">
        Failed to load the stock used by this crop.
      </p>
    );
  }
  if (uses.state !== "found" || uses.rows.length === 0) return null;
  const costed = uses.rows.filter((use) => use.total_cost !== null);
  const total = costed.reduce((sum, use) => sum + (use.total_cost ?? 0), 0);
  return (
    <Card role="region" aria-label="Stock Used">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Package aria-hidden="true" className="size-4 text-muted-foreground" />
          Stock Used
        </CardTitle>
        <CardDescription>
          Inputs taken from stock for this crop, at their cost when used
          {costed.length > 0 && ` · ${formatCurrency(total, currency)} in all`}
        </CardDescription>
      </CardHeader>
      <CardContent>
        <ul className="divide-y text-sm">
          {uses.rows.map((use) => (
            <li
              key={use.movement_id}
              className="flex flex-wrap items-center justify-between gap-2 py-2"
            >
              <span className="min-w-0 break-words">
                <span className="font-medium">{use.product_name}</span>{" "}
                {formatQuantity(use.quantity, use.unit ?? "")}
                <span className="block text-xs text-muted-foreground">
                  {formatDisplayDate(use.used_at.slice(0, 10))} · {use.reason}
                </span>
              </span>
              <span className="tabular-nums">
                {use.total_cost === null
                  ? "No cost recorded"
                  : formatCurrency(use.total_cost, currency)}
              </span>
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}
