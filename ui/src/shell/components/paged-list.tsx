import { useEffect, useRef, useState, type ReactNode } from "react";
import { Button } from "./button";

const PAGE = 60;

/**
 * Renders the first rows of a long list and adds more as the end scrolls into view (or on
 * "Show more"), so lists of thousands stay quick to draw and to filter. Starts over whenever
 * `items` changes identity, i.e. when a filter changes.
 */
export function PagedList<T>({
  items,
  render,
  className,
  pageSize = PAGE,
}: {
  items: readonly T[];
  render: (item: T) => ReactNode;
  className?: string;
  pageSize?: number;
}) {
  const [shown, setShown] = useState(pageSize);
  const [source, setSource] = useState(items);
  if (source !== items) {
    setSource(items);
    setShown(pageSize);
  }
  const sentinel = useRef<HTMLDivElement>(null);
  const remaining = items.length - shown;

  useEffect(() => {
    const end = sentinel.current;
    if (!end || remaining <= 0 || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setShown((count) => count + pageSize);
      },
      { rootMargin: "400px" },
    );
    observer.observe(end);
    return () => observer.disconnect();
  }, [remaining, pageSize]);

  return (
    <>
      <div className={className}>{items.slice(0, shown).map(render)}</div>
      {remaining > 0 && (
        <div ref={sentinel} className="flex justify-center print:hidden">
          <Button variant="outline" onClick={() => setShown((count) => count + pageSize)}>
            Show more ({remaining} more)
          </Button>
        </div>
      )}
    </>
  );
}
