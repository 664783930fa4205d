import { useCallback, useEffect, useRef, useState } from "react";
import type { ListPage } from "./db";
import { failureText } from "./errors";

/** The host's largest page; loops that read a whole list ask for this many at a time. */
export const LARGEST_PAGE = 500;

export type FetchPage<T, S> = (offset: number, limit: number) => Promise<ListPage<T, S>>;

export interface PagedList<T, S> {
  /** The rows read so far, in the list's order. */
  rows: readonly T[];
  /** Rows in the whole list as the host counts it. */
  total: number;
  /** The figures of the latest page; null before the first arrives. */
  summary: S | null;
  /** True while the first page of the current query is on its way. */
  loading: boolean;
  error: string | null;
  /** Reads further pages when `index` (the last row on screen) nears the end of those read. */
  showThrough: (index: number) => void;
  /** Reads the list again from the start, as many rows as are read now (after a change). */
  reload: () => Promise<void>;
  /** Every row of the list, page by page, for exports and printing. */
  fetchAll: (progress?: (read: number, total: number) => void) => Promise<T[]>;
}

interface State<T, S> {
  rows: T[];
  total: number;
  summary: S | null;
  loading: boolean;
  error: string | null;
}

/**
 * A long list read from the host a page at a time. `fetchPage` stands for the query: give a new
 * function (useCallback over the search and filters) and the list starts over; null reads
 * nothing. The rows of the previous query stay until the new first page arrives, so typing in a
 * search field never flashes an empty list. Answers to a query that has since changed are dropped.
 */
export function usePagedList<T, S>(
  fetchPage: FetchPage<T, S> | null,
  pageSize = 100,
): PagedList<T, S> {
  const [state, setState] = useState<State<T, S>>({
    rows: [],
    total: 0,
    summary: null,
    loading: fetchPage !== null,
    error: null,
  });
  const latest = useRef(state);
  latest.current = state;
  const generation = useRef(0);
  const reading = useRef(false);
  // The furthest row the list has been asked to show. A request that comes while a page is on
  // its way is not lost: each page, once in, reads on while the rows still fall short of it, so
  // a list scrolled to its end faster than its pages arrive still reaches its end.
  const wanted = useRef(-1);

  const apply = useCallback((next: State<T, S>) => {
    latest.current = next;
    setState(next);
  }, []);

  const readOn = useCallback(() => {
    const current = latest.current;
    if (!fetchPage || reading.current || current.loading) return;
    if (current.rows.length >= current.total) return;
    if (wanted.current < current.rows.length - Math.ceil(pageSize / 2)) return;
    reading.current = true;
    const mine = generation.current;
    fetchPage(current.rows.length, pageSize).then(
      (page) => {
        if (generation.current !== mine) return;
        reading.current = false;
        const now = latest.current;
        apply({
          ...now,
          rows: [...now.rows, ...page.rows],
          total: page.rows.length > 0 ? page.total : now.rows.length,
          summary: page.summary,
        });
        readOn();
      },
      (error: unknown) => {
        if (generation.current !== mine) return;
        reading.current = false;
        apply({ ...latest.current, error: failureText(error) });
      },
    );
  }, [fetchPage, pageSize, apply]);

  useEffect(() => {
    const mine = ++generation.current;
    reading.current = false;
    if (!fetchPage) {
      apply({ rows: [], total: 0, summary: null, loading: false, error: null });
      return;
    }
    apply({ ...latest.current, loading: true, error: null });
    fetchPage(0, pageSize).then(
      (page) => {
        if (generation.current !== mine) return;
        // A wish made while the previous query's rows were on screen counts only up to this
        // page's end, so it reads at most one page on.
        wanted.current = Math.min(wanted.current, page.rows.length - 1);
        apply({
          rows: page.rows,
          total: page.total,
          summary: page.summary,
          loading: false,
          error: null,
        });
        readOn();
      },
      (error: unknown) => {
        if (generation.current !== mine) return;
        apply({ ...latest.current, loading: false, error: failureText(error) });
      },
    );
  }, [fetchPage, pageSize, apply, readOn]);

  const showThrough = useCallback(
    (index: number) => {
      wanted.current = Math.max(wanted.current, index);
      readOn();
    },
    [readOn],
  );

  const reload = useCallback(async () => {
    if (!fetchPage) return;
    const mine = ++generation.current;
    reading.current = false;
    const wanted = Math.max(latest.current.rows.length, pageSize);
    try {
      const rows: T[] = [];
      let page = await fetchPage(0, Math.min(wanted, LARGEST_PAGE));
      rows.push(...page.rows);
      while (rows.length < wanted && rows.length < page.total && page.rows.length > 0) {
        page = await fetchPage(rows.length, Math.min(wanted - rows.length, LARGEST_PAGE));
        rows.push(...page.rows);
      }
      if (generation.current !== mine) return;
      apply({ rows, total: page.total, summary: page.summary, loading: false, error: null });
      readOn();
    } catch (error) {
      if (generation.current === mine) {
        apply({ ...latest.current, loading: false, error: failureText(error) });
      }
    }
  }, [fetchPage, pageSize, apply, readOn]);

  const fetchAll = useCallback(
    async (progress?: (read: number, total: number) => void) => {
      if (!fetchPage) return [];
      const rows: T[] = [];
      let total = Infinity;
      while (rows.length < total) {
        const page = await fetchPage(rows.length, LARGEST_PAGE);
        total = page.total;
        rows.push(...page.rows);
        progress?.(rows.length, total);
        if (page.rows.length === 0) break;
      }
      return rows;
    },
    [fetchPage],
  );

  return { ...state, showThrough, reload, fetchAll };
}
