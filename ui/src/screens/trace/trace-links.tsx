import { Layers, Route as RouteIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { Link } from "react-router";
import { db, type CycleBatch } from "@/lib/db";
import { formatDisplayDate } from "@/lib/format";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { quantityText } from "./trace-logic";

/** A batch or lot number that opens the lot's trace; plain text for stock from no harvest. */
export function BatchTraceLink({ batchId, label }: { batchId: string | null; label: string }) {
  if (!batchId) return <>{label}</>;
  return (
    <Link
      to={`/trace/${batchId}`}
      title="Trace this lot from field to customer"
      className="font-mono font-medium text-primary underline-offset-4 hover:underline"
    >
      {label}
    </Link>
  );
}

/** The sales row's way back from a sale to its lot and cycle. */
export function TraceSaleButton({ saleId, invoice }: { saleId: string; invoice: string }) {
  return (
    <Button asChild variant="outline" size="sm">
      <Link to={`/trace/sale/${saleId}`} aria-label={`Trace ${invoice}`}>
        <RouteIcon aria-hidden="true" />
        Trace
      </Link>
    </Button>
  );
}

type Batches = { state: "loading" } | { state: "failed" } | { state: "found"; rows: CycleBatch[] };

/** A cycle's harvest batches, each opening its trace. */
export function CycleBatchesCard({ cycleId, version }: { cycleId: string; version?: unknown }) {
  const [batches, setBatches] = useState<Batches>({ state: "loading" });
  useEffect(() => {
    let current = true;
    db.listCycleBatches(cycleId)
      .then((rows) => current && setBatches({ state: "found", rows }))
      .catch((error: unknown) => {
        console.error("Error loading harvest batches:", error);
        if (current) setBatches({ state: "failed" });
      });
    return () => {
      current = false;
    };
  }, [cycleId, version]);

  if (batches.state !== "found" || batches.rows.length === 0) {
    return batches.state === "failed" ? (
      <p role="alert" className="text-sm text-muted-foreground">
        Failed to load the harvest batches of this crop.
      </p>
    ) : null;
  }
  return (
    <Card role="region" aria-label="Harvest Batches">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Layers aria-hidden="true" className="size-4 text-muted-foreground" />
          Harvest Batches
        </CardTitle>
        <CardDescription>Trace each lot from this field to its customers</CardDescription>
      </CardHeader>
      <CardContent>
        <ul className="divide-y text-sm">
          {batches.rows.map((batch) => (
            <li key={batch.id} className="flex flex-wrap items-center justify-between gap-2 py-2">
              <BatchTraceLink batchId={batch.id} label={batch.batch_number} />
              <span className="text-muted-foreground">
                {formatDisplayDate(batch.harvest_date)} · {quantityText(batch.quantity, batch.unit)}
                {batch.quality_grade && ` · ${batch.quality_grade}`}
                {batch.stock_items === 0 && " · not in stock"}
              </span>
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}
