import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { cn } from "@/lib/cn";
import { Card, CardContent } from "./card";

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
        <div
          className={cn(
            "leading-tight font-bold tabular-nums break-words",
            // Money with its code runs long; a smaller size keeps it on one line in narrow cards,
            // and a value that still does not fit wraps after its code instead of being cut.
            typeof value === "string" && value.length > 11 ? "text-xl" : "text-2xl",
          )}
          data-slot="stat-value"
        >
          {value}
        </div>
        {note && <p className="text-xs text-muted-foreground">{note}</p>}
      </CardContent>
    </Card>
  );
}
