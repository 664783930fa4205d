import { useState, type ReactNode } from "react";
import { cn } from "@/lib/cn";
import { Button } from "@/shell/components/button";

export interface Column<T> {
  label: string;
  /** Right-aligned, tabular figures, never wrapped. */
  numeric?: boolean;
  value: (row: T) => ReactNode;
  className?: string;
}

// A year of a big farm's sales or field records runs to thousands of rows: the screen shows
// them a page at a time, paper and CSV files get them all.
const SCREEN_PAGE = 200;

/**
 * One report table, on screen or (`dense`) on paper: a header row, the rows and an optional
 * totals row whose cells line up with the columns.
 */
export function ReportTable<T>({
  label,
  columns,
  rows,
  rowKey,
  footer,
  dense = false,
  rowClassName,
}: {
  label: string;
  columns: Column<T>[];
  rows: readonly T[];
  rowKey: (row: T, index: number) => string;
  footer?: ReactNode[];
  dense?: boolean;
  rowClassName?: (row: T) => string | undefined;
}) {
  const [shown, setShown] = useState(SCREEN_PAGE);
  const visible = dense ? rows : rows.slice(0, shown);
  const pad = dense ? "px-1.5 py-0.5" : "px-2 py-1.5";
  const align = (column: Column<T> | undefined) =>
    column?.numeric ? "text-right tabular-nums whitespace-nowrap" : "text-left";
  const table = (
    <table aria-label={label} className="w-full border-collapse text-sm">
      <thead>
        <tr>
          {columns.map((column) => (
            <th
              key={column.label}
              scope="col"
              className={cn(pad, "font-medium text-muted-foreground", align(column))}
            >
              {column.label}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {visible.map((row, index) => (
          <tr key={rowKey(row, index)} className={cn("border-t", rowClassName?.(row))}>
            {columns.map((column) => (
              <td
                key={column.label}
                className={cn(pad, "align-top break-words", align(column), column.className)}
              >
                {column.value(row)}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
      {footer && (
        <tfoot>
          <tr className="border-t-2 font-bold">
            {footer.map((cell, index) => (
              <td key={index} className={cn(pad, align(columns[index]))}>
                {cell}
              </td>
            ))}
          </tr>
        </tfoot>
      )}
    </table>
  );
  if (dense) return table;
  return (
    <div className="flex flex-col gap-2">
      <div className="overflow-x-auto">{table}</div>
      {rows.length > visible.length && (
        <div className="flex flex-wrap items-center justify-between gap-2 text-sm text-muted-foreground">
          <span>
            Showing {visible.length.toLocaleString()} of {rows.length.toLocaleString()} rows; print
            or export for all of them.
          </span>
          <Button variant="outline" size="sm" onClick={() => setShown(shown + SCREEN_PAGE)}>
            Show more
          </Button>
        </div>
      )}
    </div>
  );
}
