// Small pieces both stock pages draw: the badges, the stock icon and the stock bar.
import { TrendingDown, TrendingUp, TriangleAlert } from "lucide-react";
import type { InventoryRow } from "@/lib/db";
import { cn } from "@/lib/cn";
import { humanize } from "@/lib/format";
import { Badge, toneClasses } from "@/shell/components/badge";
import { categoryLabel, categoryTone, extraToneClasses, statusTone } from "./inventory-options";
import { stockBar } from "./stock-rules";

export function StatusBadge({ status }: { status: string }) {
  return (
    <Badge variant="outline" className={toneClasses[statusTone(status)]}>
      {humanize(status)}
    </Badge>
  );
}

export function CategoryBadge({ category }: { category: string | null }) {
  const tone = categoryTone(category);
  return (
    <Badge
      variant="outline"
      className={tone === "brown" ? extraToneClasses.brown : toneClasses[tone]}
    >
      {category ? categoryLabel(category) : "Other"}
    </Badge>
  );
}

export function StockIcon({ item, className }: { item: InventoryRow; className?: string }) {
  if (item.quantity === 0) {
    return (
      <TriangleAlert aria-label="Out of stock" className={cn("size-5 text-red-500", className)} />
    );
  }
  if (item.quantity <= (item.min_stock_level ?? 0)) {
    return (
      <TrendingDown aria-label="Low stock" className={cn("size-5 text-yellow-500", className)} />
    );
  }
  return <TrendingUp aria-label="In stock" className={cn("size-5 text-green-500", className)} />;
}

const BAR_COLOURS = { red: "bg-red-500", yellow: "bg-yellow-500", green: "bg-green-500" } as const;

export function StockLevelBar({ item }: { item: InventoryRow }) {
  const bar = stockBar(item.quantity, item.min_stock_level ?? 0, item.max_stock_level ?? 0);
  return (
    <div
      role="meter"
      aria-label="Stock level"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(bar.width)}
      data-tone={bar.tone}
      className="h-2 w-full overflow-hidden rounded-full bg-muted"
    >
      <div
        className={cn("h-full rounded-full", BAR_COLOURS[bar.tone])}
        style={{ width: `${bar.width}%` }}
      />
    </div>
  );
}
