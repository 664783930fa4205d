import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { ListPage } from "./db";
import { usePagedList } from "./use-paged-list";

interface Request {
  offset: number;
  limit: number;
  answer: () => void;
}

/** A host whose pages arrive only when the test says so, over `total` numbered rows. */
function slowHost(total: number) {
  const requests: Request[] = [];
  const fetchPage = (offset: number, limit: number) =>
    new Promise<ListPage<number, null>>((resolve) => {
      const rows = Array.from({ length: Math.max(0, Math.min(limit, total - offset)) }, (_, i) => {
        return offset + i;
      });
      requests.push({ offset, limit, answer: () => resolve({ rows, total, summary: null }) });
    });
  return { requests, fetchPage };
}

async function answer(request: Request) {
  await act(async () => {
    request.answer();
    await Promise.resolve();
  });
}

describe("usePagedList", () => {
  it("reaches the end of a list scrolled there faster than its pages arrive", async () => {
    const host = slowHost(350);
    const { result } = renderHook(() => usePagedList(host.fetchPage, 100));
    // The end of the screen is asked for before the first page is in, and again while the second
    // is on its way: neither request may be lost.
    act(() => result.current.showThrough(99));
    await answer(host.requests[0]);
    expect(result.current.rows).toHaveLength(100);
    expect(host.requests.map((r) => r.offset)).toEqual([0, 100]);
    act(() => result.current.showThrough(199));
    act(() => result.current.showThrough(199));
    await answer(host.requests[1]);
    // No further scroll event: the list reads on by itself up to the wished row.
    expect(host.requests.map((r) => r.offset)).toEqual([0, 100, 200]);
    await answer(host.requests[2]);
    expect(result.current.rows).toHaveLength(300);
    // Row 199 is now far from the end read: nothing more until the screen moves on.
    expect(host.requests).toHaveLength(3);
    act(() => result.current.showThrough(299));
    await answer(host.requests[3]);
    await waitFor(() => expect(result.current.rows).toHaveLength(350));
    expect(result.current.rows[349]).toBe(349);
    expect(host.requests).toHaveLength(4);
  });

  it("drops a late page of a query that has changed, and stops at a short page", async () => {
    const first = slowHost(1000);
    const second = slowHost(1000);
    let fetchPage = first.fetchPage;
    const { result, rerender } = renderHook(() => usePagedList(fetchPage, 100));
    await answer(first.requests[0]);
    act(() => result.current.showThrough(99));
    expect(first.requests).toHaveLength(2);
    fetchPage = second.fetchPage;
    rerender();
    await answer(first.requests[1]);
    expect(result.current.loading).toBe(true);
    await answer(second.requests[0]);
    // The wish made on the old list reads at most one page of the new one.
    expect(result.current.rows).toHaveLength(100);
    expect(second.requests.map((r) => r.offset)).toEqual([0, 100]);
    await answer(second.requests[1]);
    expect(result.current.rows).toHaveLength(200);
    expect(second.requests).toHaveLength(2);

    // A host whose count runs ahead of its rows (rows deleted meanwhile) does not loop.
    const shrinking = slowHost(100);
    const claims = (offset: number, limit: number) =>
      shrinking
        .fetchPage(offset, limit)
        .then((page) => ({ ...page, total: 500 }) as ListPage<number, null>);
    fetchPage = claims;
    rerender();
    await answer(shrinking.requests[0]);
    act(() => result.current.showThrough(99));
    await answer(shrinking.requests[1]);
    expect(result.current.total).toBe(100);
    act(() => result.current.showThrough(99));
    expect(shrinking.requests).toHaveLength(2);
  });
});
