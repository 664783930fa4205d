import { useState, type ReactNode, type UIEvent } from "react";
import { cn } from "@/lib/cn";

export interface WindowedListProps<T> {
  items: readonly T[];
  /** Every row has this height in pixels; the list lays rows out by it. */
  rowHeight: number;
  /** Height of the scrolling viewport in pixels. */
  height: number;
  renderRow: (item: T, index: number) => ReactNode;
  getKey: (item: T, index: number) => string;
  /** Rows drawn beyond each edge of the viewport, so fast scrolling shows no gaps. */
  overscan?: number;
  className?: string;
  "aria-label"?: string;
}

/** A scrolling list that renders only the rows in view, for lists of many thousands of rows. */
export function WindowedList<T>({
  items,
  rowHeight,
  height,
  renderRow,
  getKey,
  overscan = 6,
  className,
  ...aria
}: WindowedListProps<T>) {
  const [scrollTop, setScrollTop] = useState(0);
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - overscan);
  const last = Math.min(items.length, Math.ceil((scrollTop + height) / rowHeight) + overscan);
  const onScroll = (event: UIEvent<HTMLDivElement>) => setScrollTop(event.currentTarget.scrollTop);

  return (
    <div
      role="list"
      tabIndex={0}
      className={cn(
        "overflow-y-auto outline-none focus-visible:ring-2 focus-visible:ring-ring",
        className,
      )}
      style={{ height: Math.min(height, items.length * rowHeight) || rowHeight }}
      onScroll={onScroll}
      {...aria}
    >
      <div style={{ height: items.length * rowHeight, position: "relative" }}>
        {items.slice(first, last).map((item, offset) => {
          const index = first + offset;
          return (
            <div
              role="listitem"
              key={getKey(item, index)}
              aria-setsize={items.length}
              aria-posinset={index + 1}
              style={{ position: "absolute", top: index * rowHeight, height: rowHeight }}
              className="inset-x-0"
            >
              {renderRow(item, index)}
            </div>
          );
        })}
      </div>
    </div>
  );
}
