import { List, RefreshCw, TrendingDown, TrendingUp } from "lucide-react";
import { useState } from "react";
import type { InventoryMovementRow, MovementsSummary } from "@/lib/db";
import { formatDisplayDate } from "@/lib/format";
import type { PagedList } from "@/lib/use-paged-list";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { Spinner } from "@/shell/components/spinner";
import { WindowedGrid } from "@/shell/components/windowed-grid";
import { pluralise } from "@/lib/plural";

const RECENT = 10;
const ROW_HEIGHT = 64;

export type MovementList = PagedList<InventoryMovementRow, MovementsSummary>;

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

function Failure({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <div className="flex flex-col items-center gap-2 py-6 text-center text-sm">
      <p role="alert">
        Failed to load movements: <span className="text-muted-foreground">{message}</span>
      </p>
      <Button variant="outline" size="sm" onClick={onRetry}>
        <RefreshCw aria-hidden="true" />
        Try again
      </Button>
    </div>
  );
}

/**
 * The item's newest movements, and all of them behind "Show all". The list is read a page at a
 * time: the card needs only the first page, the dialog reads further as it scrolls.
 */
export function MovementHistory({ list, unit }: { list: MovementList; unit: string }) {
  const [showAll, setShowAll] = useState(false);
  const { rows, total } = list;
  const rest = total - RECENT;
  const retry = () => void list.reload();
  const listHeight = Math.min(Math.round(window.innerHeight * 0.6), 480, total * ROW_HEIGHT);

  let content;
  if (list.loading && rows.length === 0) {
    content = (
      <div role="status" className="flex items-center justify-center gap-2 py-6 text-sm">
        <Spinner />
        <span className="text-muted-foreground">Loading movements...</span>
      </div>
    );
  } else if (list.error) {
    content = <Failure message={list.error} onRetry={retry} />;
  } else if (total === 0) {
    content = (
      <p className="py-6 text-center text-sm text-muted-foreground">No movements recorded yet</p>
    );
  } else {
    content = (
      <>
        <ul aria-label="Recent movements">
          {rows.slice(0, RECENT).map((movement) => (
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
    );
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>Recent Movements</CardTitle>
        <CardDescription>Recent inventory movements for this item</CardDescription>
      </CardHeader>
      <CardContent>{content}</CardContent>
      <Dialog open={showAll} onOpenChange={setShowAll}>
        <DialogContent className="sm:max-w-2xl">
          <DialogHeader>
            <DialogTitle>All Movements</DialogTitle>
            <DialogDescription>{pluralise(total, "movement")}, newest first</DialogDescription>
          </DialogHeader>
          {/* The scroller is the grid's scrolling ancestor; the keyboard scrolls it too. */}
          <div
            tabIndex={0}
            className="overflow-y-auto outline-none focus-visible:ring-2 focus-visible:ring-ring"
            style={{ height: Math.max(listHeight, ROW_HEIGHT) }}
          >
            <WindowedGrid
              aria-label="All movements"
              items={rows}
              getKey={(movement) => movement.id}
              renderItem={(movement) => (
                <div style={{ height: ROW_HEIGHT }}>
                  <MovementRow movement={movement} unit={unit} />
                </div>
              )}
              estimateRowHeight={ROW_HEIGHT}
              gap={0}
              overscan={6 * ROW_HEIGHT}
              onShown={list.showThrough}
            />
          </div>
          {list.error && rows.length > 0 && <Failure message={list.error} onRetry={retry} />}
        </DialogContent>
      </Dialog>
    </Card>
  );
}
