import type { LucideIcon } from "lucide-react";
import type { CSSProperties, ReactNode } from "react";
import { cn } from "@/lib/cn";
import { Card, CardContent } from "./card";

/**
 * A card's figure on one line, never cut: text shrinks from 1.5rem to fit the card's width by its
 * own length (a bold character of the fallback faces is at most about 0.72em wide), so "KES 804,000.00" stays whole in a
 * narrow card.
 */
export function FigureValue({
  value,
  slot = "stat-value",
  className,
}: {
  value: ReactNode;
  slot?: string;
  className?: string;
}) {
  const chars = typeof value === "string" || typeof value === "number" ? String(value).length : 8;
  return (
    <div className="@container w-full min-w-0">
      <div
        className={cn(
          "leading-tight font-bold whitespace-nowrap tabular-nums",
          "text-[length:min(1.5rem,calc(100cqi/(var(--figure-chars)*0.72)))]",
          className,
        )}
        style={{ "--figure-chars": Math.max(chars, 1) } as CSSProperties}
        data-slot={slot}
      >
        {value}
      </div>
    </div>
  );
}

/** One figure of a screen's statistics row: a title, an icon and the value. */
export function StatCard({
  title,
  value,
  icon: Icon,
  note,
  className,
  iconClassName,
}: {
  title: string;
  value: ReactNode;
  icon: LucideIcon;
  note?: ReactNode;
  className?: string;
  iconClassName?: string;
}) {
  return (
    <Card role="group" aria-label={title} className={cn("min-w-0 gap-2 py-4", className)}>
      <CardContent className="flex min-w-0 flex-col gap-1 px-4">
        <div className="flex items-center justify-between gap-2">
          <span className="text-sm font-medium text-muted-foreground">{title}</span>
          <Icon aria-hidden="true" className={cn("size-4 text-muted-foreground", iconClassName)} />
        </div>
        <FigureValue value={value} />
        {note && <p className="text-xs text-muted-foreground">{note}</p>}
      </CardContent>
    </Card>
  );
}
