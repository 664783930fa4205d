import {
  AlertTriangle,
  Banknote,
  Package,
  Tags,
  TrendingDown,
  type LucideIcon,
} from "lucide-react";
import type { InventorySummary } from "@/lib/db";
import { currencyCode, formatAmount, formatQuantity, humanize } from "@/lib/format";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import type { InventoryStats } from "./stock-rules";
import { cn } from "@/lib/cn";
import { inNumber, pluralise } from "@/lib/plural";

function StatCard({
  title,
  value,
  icon: Icon,
}: {
  title: string;
  value: string;
  icon: LucideIcon;
}) {
  return (
    <Card className="gap-2 py-4">
      <CardContent className="flex items-center justify-between gap-3 px-4">
        <div className="min-w-0">
          <p className="truncate text-sm text-muted-foreground">{title}</p>
          {/* Never cut: a long amount wraps after its code rather than losing digits. */}
          <p
            className={cn(
              "font-bold leading-tight tabular-nums break-words",
              value.length > 11 ? "text-xl" : "text-2xl",
            )}
            title={value}
          >
            {value}
          </p>
        </div>
        <Icon aria-hidden="true" className="size-6 shrink-0 text-muted-foreground" />
      </CardContent>
    </Card>
  );
}

export function InventoryStatCards({
  stats,
  currency,
}: {
  stats: InventoryStats;
  currency: string;
}) {
  return (
    <section aria-label="Inventory figures" className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
      <StatCard title="Total Items" value={String(stats.totalItems)} icon={Package} />
      <StatCard
        title={`Total Value (${currencyCode(currency)})`}
        value={formatAmount(stats.totalValue)}
        icon={Banknote}
      />
      <StatCard title="Low Stock" value={String(stats.lowStock)} icon={TrendingDown} />
      <StatCard title="Categories" value={String(stats.categories)} icon={Tags} />
    </section>
  );
}

/** The items that need attention, in list order: the first three and how many more. */
export function StockAlerts({
  summary,
}: {
  summary: Pick<InventorySummary, "attention" | "alerts">;
}) {
  const count = summary.attention;
  if (count === 0) return null;
  const shown = summary.alerts.slice(0, 3);
  return (
    <Card className="gap-3 border-yellow-300 bg-yellow-50/60 dark:border-yellow-900/60 dark:bg-yellow-950/20">
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-base text-yellow-900 dark:text-yellow-200">
          <AlertTriangle className="size-5" aria-hidden="true" />
          Stock Alerts
        </CardTitle>
        <CardDescription>
          {`${pluralise(count, "item")} ${inNumber(count, "needs", "need")} attention`}
        </CardDescription>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col gap-1.5 text-sm">
          {shown.map((item) => (
            <li key={item.id} className="flex flex-wrap items-center justify-between gap-x-3">
              <span className="min-w-0 truncate font-medium">{item.product_name}</span>
              <span className="text-muted-foreground">
                {humanize(item.status)} · {formatQuantity(item.quantity, item.unit)} remaining
              </span>
            </li>
          ))}
        </ul>
        {count > 3 && (
          <p className="mt-2 text-sm text-muted-foreground">And {count - 3} more items...</p>
        )}
      </CardContent>
    </Card>
  );
}
