import type { UnpaidSales } from "@/lib/db";
import { Card, CardContent } from "@/shell/components/card";
import { money } from "./sale-rules";
import { AGEING_LABELS } from "./sales-csv";

/** The ageing buckets, youngest first. */
export const BUCKETS = Object.keys(AGEING_LABELS) as (keyof typeof AGEING_LABELS)[];

/** What is owed by days past the due date, one card a bucket and the total. */
export function AgeingFigures({ owed, currency }: { owed: UnpaidSales; currency: string }) {
  return (
    <section
      aria-label="Ageing"
      className="grid grid-cols-2 gap-3 @2xl:grid-cols-3 @5xl:grid-cols-6"
    >
      {[...BUCKETS, "total" as const].map((bucket) => {
        const label = bucket === "total" ? "Total Outstanding" : AGEING_LABELS[bucket];
        return (
          <Card key={bucket} role="group" aria-label={label} className="gap-1 py-3">
            <CardContent className="px-3">
              <p className="text-xs text-muted-foreground">{label}</p>
              <p className="font-bold break-words tabular-nums">
                {money(owed.totals[bucket], currency)}
              </p>
            </CardContent>
          </Card>
        );
      })}
    </section>
  );
}
