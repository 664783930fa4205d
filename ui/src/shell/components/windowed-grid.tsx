import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { cn } from "@/lib/cn";
import { rowAt, usePrinting } from "./windowed-rows";

export interface WindowedGridProps<T> {
  items: readonly T[];
  getKey: (item: T) => string;
  renderItem: (item: T) => ReactNode;
  /** Columns for the grid's width in pixels; one by default. */
  columnsFor?: (width: number) => number;
  /** Height guessed for a row not yet measured, gap included. */
  estimateRowHeight?: number;
  /** Space between cards, in pixels. */
  gap?: number;
  /** Pixels rendered beyond each edge of the visible area. */
  overscan?: number;
  className?: string;
  "aria-label"?: string;
  /** Hears the index of the last item mounted, e.g. to read the next page of a paged list. */
  onShown?: (lastIndex: number) => void;
  /** Items in the whole list when only its first part is read (a paged list). */
  setSize?: number;
}

type Range = readonly [first: number, last: number];

function scrollParentOf(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    if (/(auto|scroll|overlay)/.test(getComputedStyle(node).overflowY)) return node;
  }
  return null;
}

/**
 * A grid of cards of varying height that mounts only the rows near the visible part of its
 * scrolling ancestor, so lists of thousands stay quick to show, filter and scroll. Rows are
 * measured once shown; unmeasured ones count as `estimateRowHeight`.
 */
export function WindowedGrid<T>({
  items,
  getKey,
  renderItem,
  columnsFor = () => 1,
  estimateRowHeight = 240,
  gap = 16,
  overscan = 600,
  className,
  "aria-label": ariaLabel,
  onShown,
  setSize,
}: WindowedGridProps<T>) {
  const containerRef = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const columns = Math.max(1, columnsFor(width));
  const rows = Math.ceil(items.length / columns);

  // Measured heights by column count and row, so a change of width never reads stale ones.
  const heights = useRef(new Map<string, number>());
  const [measured, setMeasured] = useState(0);

  const offsets = useMemo(() => {
    void measured;
    const result = new Float64Array(rows + 1);
    for (let row = 0; row < rows; row += 1) {
      result[row + 1] =
        result[row] + (heights.current.get(`${columns}:${row}`) ?? estimateRowHeight);
    }
    return result;
  }, [rows, columns, measured, estimateRowHeight]);

  const [range, setRange] = useState<Range>([0, 0]);
  const updateRange = useCallback(() => {
    const container = containerRef.current;
    if (!container || rows === 0) return;
    const parent = scrollParentOf(container);
    const viewTop = parent ? parent.getBoundingClientRect().top : 0;
    const viewHeight = parent ? parent.clientHeight : window.innerHeight;
    const top = viewTop - container.getBoundingClientRect().top;
    const next: Range = [
      rowAt(offsets, rows, top - overscan),
      rowAt(offsets, rows, top + viewHeight + overscan),
    ];
    setRange((current) => (current[0] === next[0] && current[1] === next[1] ? current : next));
  }, [offsets, rows, overscan]);

  // Listeners are attached once and always call the latest range computation.
  const latestUpdate = useRef(updateRange);
  useLayoutEffect(() => {
    latestUpdate.current = updateRange;
    updateRange();
  }, [updateRange]);

  useLayoutEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    setWidth(container.clientWidth);
    const parent = scrollParentOf(container);
    const target: HTMLElement | Window = parent ?? window;
    let frame = 0;
    const schedule = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => latestUpdate.current());
    };
    // Absent in some test environments: the grid then keeps its first width.
    const resized =
      typeof ResizeObserver === "undefined"
        ? null
        : new ResizeObserver(() => {
            setWidth(container.clientWidth);
            schedule();
          });
    resized?.observe(container);
    target.addEventListener("scroll", schedule, { passive: true });
    window.addEventListener("resize", schedule);
    return () => {
      cancelAnimationFrame(frame);
      resized?.disconnect();
      target.removeEventListener("scroll", schedule);
      window.removeEventListener("resize", schedule);
    };
  }, []);

  // One observer for every mounted row; a row that changes height moves the ones below it.
  const rowObserver = useMemo(
    () =>
      typeof ResizeObserver === "undefined"
        ? null
        : new ResizeObserver((entries) => {
            let changed = false;
            for (const entry of entries) {
              const element = entry.target as HTMLElement;
              const key = `${element.dataset.columns}:${element.dataset.row}`;
              const height = element.offsetHeight;
              if (Math.abs((heights.current.get(key) ?? -1) - height) > 0.5) {
                heights.current.set(key, height);
                changed = true;
              }
            }
            if (changed) setMeasured((version) => version + 1);
          }),
    [],
  );
  useEffect(() => () => rowObserver?.disconnect(), [rowObserver]);
  const observeRow = useCallback(
    (element: HTMLDivElement | null) => {
      if (!element || !rowObserver) return;
      rowObserver.observe(element);
      return () => rowObserver.unobserve(element);
    },
    [rowObserver],
  );

  const printing = usePrinting();
  const first = printing ? 0 : Math.min(range[0], Math.max(rows - 1, 0));
  const last = printing ? rows - 1 : Math.min(range[1], rows - 1);
  const lastShown = Math.min(items.length - 1, (last + 1) * columns - 1);
  const latestOnShown = useRef(onShown);
  latestOnShown.current = onShown;
  useEffect(() => {
    if (lastShown >= 0) latestOnShown.current?.(lastShown);
  }, [lastShown]);

  const shown: ReactNode[] = [];
  for (let row = first; row <= last; row += 1) {
    const start = row * columns;
    shown.push(
      <div
        key={`${columns}:${row}`}
        ref={observeRow}
        data-row={row}
        data-columns={columns}
        className={cn("inset-x-0 grid items-stretch", !printing && "absolute")}
        style={{
          top: printing ? undefined : offsets[row],
          paddingBottom: gap,
          columnGap: gap,
          gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
        }}
      >
        {items.slice(start, start + columns).map((item, column) => (
          <div
            key={getKey(item)}
            role="listitem"
            aria-posinset={start + column + 1}
            aria-setsize={setSize ?? items.length}
            className="flex min-w-0 flex-col"
          >
            {renderItem(item)}
          </div>
        ))}
      </div>,
    );
  }

  return (
    <div
      ref={containerRef}
      role="list"
      aria-label={ariaLabel}
      className={cn("relative w-full", className)}
      // On paper every row follows the one before.
      style={printing ? undefined : { height: Math.max(offsets[rows] - gap, 0) }}
    >
      {shown}
    </div>
  );
}
