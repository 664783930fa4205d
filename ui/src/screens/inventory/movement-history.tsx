import { List, TrendingDown, TrendingUp } from "lucide-react";
import { useState } from "react";
import type { InventoryMovementRow } from "@/lib/db";
import { formatDisplayDate } from "@/lib/format";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { WindowedList } from "@/shell/components/windowed-list";

const RECENT = 10;
const ROW_HEIGHT = 64;

function MovementRow({ movement, unit }: { movement: InventoryMovementRow; unit: string }) {
  const incoming = movement.movement_type === "in";
  const Icon = incoming ? TrendingUp : TrendingDown;
  const change = incoming ? `+${movement.quantity_change}` : String(movement.quantity_change);
  return (
    <div className="flex h-full items-center gap-3 border-b px-1 text-sm last:border-b-0">
      <Icon
        aria-hidden="true"
        className={incoming ? "size-4 shrink-0 text-green-500" : "size-4 shrink-0 text-red-500"}
      />
      <div className="min-w-0 flex-1">
        <p className="font-medium">{incoming ? "Stock In" : "Stock Out"}</p>
        <p className="truncate text-muted-foreground" title={movement.reason}>
          {movement.reason}
        </p>
      </div>
      <div className="shrink-0 text-right">
        <p
          className={
            incoming
              ? "font-medium text-green-600 dark:text-green-400"
              : "font-medium text-red-600 dark:text-red-400"
          }
        >
          {change} {unit}
        </p>
        <p className="text-xs text-muted-foreground">{formatDisplayDate(movement.movement_date)}</p>
      </div>
    </div>
  );
}

export function MovementHistory({
  movements,
  unit,
}: {
  movements: InventoryMovementRow[];
  unit: string;
}) {
  const [showAll, setShowAll] = useState(false);
  const rest = movements.length - RECENT;
  return (
    <Card>
      <CardHeader>
        <CardTitle>Recent Movements</CardTitle>
        <CardDescription>Recent inventory movements for this item</CardDescription>
      </CardHeader>
      <CardContent>
        {movements.length === 0 ? (
          <p className="py-6 text-center text-sm text-muted-foreground">
            No movements recorded yet
          </p>
        ) : (
          <>
            <ul aria-label="Recent movements">
              {movements.slice(0, RECENT).map((movement) => (
                <li key={movement.id} style={{ height: ROW_HEIGHT }}>
                  <MovementRow movement={movement} unit={unit} />
                </li>
              ))}
            </ul>
            {rest > 0 && (
              <div className="mt-3 flex flex-wrap items-center justify-between gap-2">
                <p className="text-sm text-muted-foreground">And {rest} more movements...</p>
                <Button variant="outline" size="sm" onClick={() => setShowAll(true)}>
                  <List aria-hidden="true" />
                  Show all
                </Button>
              </div>
            )}
          </>
        )}
      </CardContent>
      <Dialog open={showAll} onOpenChange={setShowAll}>
        <DialogContent className="sm:max-w-2xl">
          <DialogHeader>
            <DialogTitle>All Movements</DialogTitle>
            <DialogDescription>{movements.length} movements, newest first</DialogDescription>
          </DialogHeader>
          <WindowedList
            aria-label="All movements"
            items={movements}
            rowHeight={ROW_HEIGHT}
            height={Math.min(480, Math.round(window.innerHeight * 0.6))}
            getKey={(movement) => movement.id}
            renderRow={(movement) => <MovementRow movement={movement} unit={unit} />}
          />
        </DialogContent>
      </Dialog>
    </Card>
  );
}
