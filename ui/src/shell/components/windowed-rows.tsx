import {
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
  type RefObject,
} from "react";
import { flushSync } from "react-dom";

/**
 * The element whose scrolling moves `element`: the nearest ancestor that scrolls vertically and
 * has something to scroll. A wrapper that only scrolls sideways (its overflow-y computes to
 * "auto" too) is passed over. Null means the window.
 */
export function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    if (
      /(auto|scroll|overlay)/.test(getComputedStyle(node).overflowY) &&
      node.scrollHeight > node.clientHeight
    ) {
      return node;
    }
  }
  return null;
}

/**
 * True while the page prints, so windowed lists put every row on paper. The switch is flushed
 * inside "beforeprint", before the browser lays the page out for printing.
 */
export function usePrinting(): boolean {
  const [printing, setPrinting] = useState(false);
  useEffect(() => {
    const before = () => flushSync(() => setPrinting(true));
    const after = () => setPrinting(false);
    window.addEventListener("beforeprint", before);
    window.addEventListener("afterprint", after);
    return () => {
      window.removeEventListener("beforeprint", before);
      window.removeEventListener("afterprint", after);
    };
  }, []);
  return printing;
}

/** The last row whose top lies at or above `y`, given the rows' top offsets. */
export function rowAt(offsets: Float64Array, rows: number, y: number): number {
  let low = 0;
  let high = rows - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (offsets[middle] <= y) low = middle;
    else high = middle - 1;
  }
  return low;
}

export interface WindowedRowsOptions {
  /** Columns of the table, for the spacers. */
  columns: number;
  /** Height guessed for a row not yet measured, in pixels. */
  estimateRowHeight?: number;
  /** Pixels rendered beyond each edge of the visible area. */
  overscan?: number;
}

export interface WindowedRows<T> {
  /** The items whose rows to render, in order, one `<tr>` each, into the `<tbody>` of `body`. */
  visible: readonly T[];
  /** Index in `items` of the first visible item. */
  first: number;
  body: RefObject<HTMLTableSectionElement | null>;
  /** Spacer sections to place right before and right after that `<tbody>`. */
  before: ReactNode;
  after: ReactNode;
}

function Spacer({
  height,
  columns,
  anchor,
}: {
  height: number;
  columns: number;
  anchor?: RefObject<HTMLTableSectionElement | null>;
}) {
  return (
    <tbody ref={anchor} aria-hidden="true" className="print:hidden">
      <tr style={{ height }}>
        <td colSpan={columns} className="p-0" />
      </tr>
    </tbody>
  );
}

/**
 * Windows the rows of a table: only those near the visible part of the page's scrolling area
 * are rendered, between two spacer sections that stand for the rest, so tables of tens of
 * thousands of rows stay quick to show, filter and scroll. The table's own row markup stays
 * as it is: it maps `visible` instead of all items. Rows may differ in height; they are
 * measured once shown. Printing puts every row on paper.
 */
export function useWindowedRows<T>(
  items: readonly T[],
  { columns, estimateRowHeight = 64, overscan = 800 }: WindowedRowsOptions,
): WindowedRows<T> {
  const anchor = useRef<HTMLTableSectionElement>(null);
  const body = useRef<HTMLTableSectionElement>(null);
  const heights = useRef<number[]>([]);
  const [measured, setMeasured] = useState(0);
  const printing = usePrinting();
  const count = items.length;

  // Heights belong to positions; a new list (a filter, a reload) starts from the guess again,
  // while a list read on at its end keeps them, so the rows on screen stay where they are.
  const [source, setSource] = useState(items);
  if (source !== items) {
    const grown =
      source.length > 0 &&
      items.length >= source.length &&
      items[0] === source[0] &&
      items[source.length - 1] === source[source.length - 1];
    setSource(items);
    if (!grown) heights.current = [];
  }

  const offsets = useMemo(() => {
    void measured;
    void source;
    const result = new Float64Array(count + 1);
    for (let row = 0; row < count; row += 1) {
      result[row + 1] = result[row] + (heights.current[row] ?? estimateRowHeight);
    }
    return result;
  }, [count, measured, estimateRowHeight, source]);

  const [range, setRange] = useState<readonly [number, number]>([0, 0]);
  const update = useRef<() => void>(() => {});
  update.current = () => {
    const top = anchor.current;
    if (!top || count === 0) return;
    const parent = scrollingAncestor(top);
    const viewTop = parent ? parent.getBoundingClientRect().top : 0;
    const viewHeight = parent ? parent.clientHeight : window.innerHeight;
    const start = viewTop - top.getBoundingClientRect().top;
    const next = [
      rowAt(offsets, count, start - overscan),
      rowAt(offsets, count, start + viewHeight + overscan),
    ] as const;
    setRange((current) => (current[0] === next[0] && current[1] === next[1] ? current : next));
  };

  // Every scroll in the page is heard (capture), so the rows follow whichever ancestor
  // scrolls, even one that only starts scrolling once the rows arrive.
  useEffect(() => {
    let frame = 0;
    const schedule = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => update.current());
    };
    document.addEventListener("scroll", schedule, { capture: true, passive: true });
    window.addEventListener("resize", schedule);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener("scroll", schedule, { capture: true });
      window.removeEventListener("resize", schedule);
    };
  }, []);

  const first = printing ? 0 : Math.min(range[0], Math.max(count - 1, 0));
  const last = printing ? count - 1 : Math.min(range[1], count - 1);

  // Measures the rows on screen after each render; a changed height moves the rows below it.
  useLayoutEffect(() => {
    update.current();
    const rows = body.current?.rows;
    if (printing || !rows || rows.length !== last - first + 1) return;
    let changed = false;
    for (let index = first; index <= last; index += 1) {
      const height = rows[index - first].offsetHeight;
      if (height > 0 && Math.abs((heights.current[index] ?? -1) - height) > 0.5) {
        heights.current[index] = height;
        changed = true;
      }
    }
    if (changed) setMeasured((version) => version + 1);
  });

  return {
    visible: useMemo(() => items.slice(first, last + 1), [items, first, last]),
    first,
    body,
    before: <Spacer anchor={anchor} height={offsets[first]} columns={columns} />,
    after: <Spacer height={Math.max(0, offsets[count] - offsets[last + 1])} columns={columns} />,
  };
}
