import * as DropdownPrimitive from "@radix-ui/react-dropdown-menu";
import {
  flexRender,
  getCoreRowModel,
  useReactTable,
  type ColumnDef,
  type OnChangeFn,
  type SortingState,
  type VisibilityState,
} from "@tanstack/react-table";
import { AlertCircle, Calendar, Check, ChevronDown, ClipboardList, RefreshCw } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { db, type CropRecord } from "@/lib/db";
import { cn } from "@/lib/cn";
import { formatDisplayDate, formatQuantity } from "@/lib/format";
import { usePagedList } from "@/lib/use-paged-list";
import { Badge } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuTrigger,
} from "@/shell/components/dropdown-menu";
import { EmptyState } from "@/shell/components/empty-state";
import { Input } from "@/shell/components/input";
import { Spinner } from "@/shell/components/spinner";
import { keyDataLines, recordTypeLabel } from "./record-logic";
import { recordTypeForm } from "./record-types";
import { pluralise } from "@/lib/plural";

const recordedFormat = new Intl.DateTimeFormat("en-US", {
  month: "short",
  day: "numeric",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
});

const columns: ColumnDef<CropRecord>[] = [
  {
    id: "record_date",
    accessorKey: "record_date",
    sortDescFirst: false,
    header: ({ column }) => (
      <Button
        variant="ghost"
        size="sm"
        className="-ml-2"
        onClick={() => column.toggleSorting(column.getIsSorted() === "asc")}
      >
        <Calendar aria-hidden="true" />
        Date
      </Button>
    ),
    cell: ({ row }) => (
      <span className="whitespace-nowrap">{formatDisplayDate(row.original.record_date)}</span>
    ),
  },
  {
    id: "record_type",
    accessorKey: "record_type",
    header: "Type",
    cell: ({ row }) => {
      const type = row.original.record_type;
      const Icon = recordTypeForm(type)?.icon ?? ClipboardList;
      const { label, tone } = recordTypeLabel(type);
      return (
        <span className="flex items-center gap-2">
          <Icon aria-hidden="true" className="size-4 text-muted-foreground" />
          <Badge variant="outline" className={tone}>
            {label}
          </Badge>
        </span>
      );
    },
  },
  {
    id: "data",
    header: "Key Data",
    enableSorting: false,
    cell: ({ row }) => {
      const lines = keyDataLines(row.original);
      const used = row.original.stock_used ?? [];
      if (lines.length === 0 && used.length === 0) {
        return <span className="text-muted-foreground">No key data</span>;
      }
      return (
        <div className="flex flex-col text-xs">
          {lines.map((line, index) => (
            <span key={index}>{line}</span>
          ))}
          {used.map((use) => (
            <span key={use.item_id} className="font-medium">
              Used: {use.product_name} {formatQuantity(use.quantity, use.unit ?? "")}
            </span>
          ))}
        </div>
      );
    },
  },
  {
    id: "notes",
    accessorKey: "notes",
    header: "Notes",
    enableSorting: false,
    cell: ({ row }) =>
      row.original.notes ? (
        <span className="block max-w-48 truncate" title={row.original.notes}>
          {row.original.notes}
        </span>
      ) : (
        <span className="text-muted-foreground">No notes</span>
      ),
  },
  {
    id: "created_at",
    accessorKey: "created_at",
    header: "Recorded",
    enableSorting: false,
    cell: ({ row }) => {
      const date = new Date(row.original.created_at);
      return (
        <span className="whitespace-nowrap text-xs text-muted-foreground">
          {Number.isNaN(date.getTime()) ? row.original.created_at : recordedFormat.format(date)}
        </span>
      );
    },
  },
];

/** Rows on one page of the table. */
const PAGE_ROWS = 10;
/** Rows read from the host at a time: ten pages of the table. */
const READ_ROWS = 100;

/**
 * The cycle's records, read a page at a time with the filter and date order applied on the host;
 * it reads again on Refresh and whenever the screen says it stored one.
 */
export function CropRecordsTable({
  cycleId,
  version = 0,
}: {
  cycleId: string;
  farmId?: string;
  /** Raised by the screen when it stored a record, so the table reads it at once. */
  version?: number;
}) {
  const [filter, setFilter] = useState("");
  const [sorting, setSorting] = useState<SortingState>([]);
  const [pageIndex, setPageIndex] = useState(0);
  const [refreshing, setRefreshing] = useState(false);
  const dateOrder = sorting[0] ? (sorting[0].desc ? "desc" : "asc") : undefined;

  const fetchPage = useCallback(
    (offset: number, limit: number) =>
      db
        .listCropRecordsPage(cycleId, { search: filter, dateOrder }, offset, limit)
        .catch((error: unknown) => {
          console.error("Error loading crop records:", error);
          throw error;
        }),
    [cycleId, filter, dateOrder],
  );
  const list = usePagedList(fetchPage, READ_ROWS);
  const { showThrough } = list;

  // The page on screen, and the rows after it read before the user asks for them.
  const first = pageIndex * PAGE_ROWS;
  useEffect(() => showThrough(first + PAGE_ROWS - 1), [showThrough, first, list.rows]);

  const { reload } = list;
  useEffect(() => {
    if (version === 0) return;
    setPageIndex(0);
    void reload();
  }, [version, reload]);

  const refresh = async () => {
    setRefreshing(true);
    setPageIndex(0);
    await list.reload();
    setRefreshing(false);
  };

  const firstLoad = list.loading && list.summary === null;
  const loading = refreshing || firstLoad;
  const records = list.summary?.records ?? 0;
  return (
    <Card>
      <CardHeader className="flex flex-row flex-wrap items-start justify-between gap-2">
        <div>
          <CardTitle>Crop Records</CardTitle>
          <CardDescription>
            {list.summary && !loading
              ? `Daily and weekly records for this crop (${pluralise(records, "record")})`
              : "Daily and weekly records for this crop"}
          </CardDescription>
        </div>
        {!firstLoad || list.rows.length > 0 ? (
          <Button variant="outline" size="sm" onClick={() => void refresh()} disabled={loading}>
            <RefreshCw aria-hidden="true" className={cn(loading && "animate-spin")} />
            Refresh
          </Button>
        ) : null}
      </CardHeader>
      <CardContent>
        {firstLoad ? (
          <div role="status" className="flex justify-center py-8">
            <Spinner className="size-6" />
            <span className="sr-only">Loading records</span>
          </div>
        ) : list.error ? (
          <EmptyState
            icon={AlertCircle}
            title="Failed to load crop records"
            text={list.error}
            action={
              <Button variant="outline" onClick={() => void refresh()}>
                Try again
              </Button>
            }
          />
        ) : records === 0 ? (
          <EmptyState
            icon={ClipboardList}
            title="No records yet"
            text="Start recording daily activities using the record buttons in the crop management section."
          />
        ) : (
          <RecordsGrid
            rows={list.rows.slice(first, first + PAGE_ROWS)}
            waiting={list.rows.length <= first && first < list.total}
            filter={filter}
            onFilterChange={(value) => {
              setFilter(value);
              setPageIndex(0);
            }}
            sorting={sorting}
            onSortingChange={(change) => {
              setSorting(change);
              setPageIndex(0);
            }}
            canPrevious={pageIndex > 0}
            canNext={first + PAGE_ROWS < list.total}
            onPage={(step) => setPageIndex((index) => index + step)}
          />
        )}
      </CardContent>
    </Card>
  );
}

function RecordsGrid({
  rows,
  waiting,
  filter,
  onFilterChange,
  sorting,
  onSortingChange,
  canPrevious,
  canNext,
  onPage,
}: {
  /** The records of the page on screen. */
  rows: CropRecord[];
  /** True while that page is still on its way from the host. */
  waiting: boolean;
  filter: string;
  onFilterChange: (value: string) => void;
  sorting: SortingState;
  onSortingChange: OnChangeFn<SortingState>;
  canPrevious: boolean;
  canNext: boolean;
  onPage: (step: 1 | -1) => void;
}) {
  const [visibility, setVisibility] = useState<VisibilityState>({});
  // Filtering, ordering and paging happen on the host; the table lays out one page.
  const table = useReactTable({
    data: rows,
    columns,
    getRowId: (record) => record.id,
    state: { sorting, columnVisibility: visibility },
    manualSorting: true,
    manualFiltering: true,
    manualPagination: true,
    // The date header only alternates between ascending and descending.
    enableSortingRemoval: false,
    onSortingChange,
    onColumnVisibilityChange: setVisibility,
    getCoreRowModel: getCoreRowModel(),
  });
  const columnCount = table.getVisibleLeafColumns().length;

  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-2">
        <Input
          aria-label="Filter records"
          placeholder="Filter records..."
          className="max-w-xs"
          value={filter}
          onChange={(event) => onFilterChange(event.target.value)}
        />
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="outline" size="sm" className="ml-auto">
              Columns
              <ChevronDown aria-hidden="true" />
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            {table.getAllLeafColumns().map((column) => (
              <DropdownPrimitive.CheckboxItem
                key={column.id}
                checked={column.getIsVisible()}
                onCheckedChange={(value) => column.toggleVisibility(value)}
                onSelect={(event) => event.preventDefault()}
                className="relative flex cursor-default items-center gap-2 rounded-sm py-1.5 pr-2 pl-8 text-sm outline-hidden select-none focus:bg-accent focus:text-accent-foreground"
              >
                <DropdownPrimitive.ItemIndicator className="absolute left-2 flex size-4 items-center justify-center">
                  <Check className="size-4" aria-hidden="true" />
                </DropdownPrimitive.ItemIndicator>
                {column.id}
              </DropdownPrimitive.CheckboxItem>
            ))}
          </DropdownMenuContent>
        </DropdownMenu>
      </div>
      <div className="overflow-x-auto rounded-md border">
        <table className="w-full text-sm">
          <thead className="bg-muted/50 text-left">
            {table.getHeaderGroups().map((group) => (
              <tr key={group.id}>
                {group.headers.map((header) => (
                  <th key={header.id} className="h-10 px-3 font-medium text-muted-foreground">
                    {header.isPlaceholder
                      ? null
                      : flexRender(header.column.columnDef.header, header.getContext())}
                  </th>
                ))}
              </tr>
            ))}
          </thead>
          <tbody>
            {waiting ? (
              <tr>
                <td colSpan={columnCount} className="h-20 text-center">
                  <span role="status" className="inline-flex items-center gap-2">
                    <Spinner />
                    Loading records
                  </span>
                </td>
              </tr>
            ) : table.getRowModel().rows.length === 0 ? (
              <tr>
                <td colSpan={columnCount} className="h-20 text-center">
                  No results.
                </td>
              </tr>
            ) : (
              table.getRowModel().rows.map((row) => (
                <tr key={row.id} className="border-t align-top">
                  {row.getVisibleCells().map((cell) => (
                    <td key={cell.id} className="px-3 py-2">
                      {flexRender(cell.column.columnDef.cell, cell.getContext())}
                    </td>
                  ))}
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
      <div className="flex items-center justify-end gap-2">
        <Button variant="outline" size="sm" onClick={() => onPage(-1)} disabled={!canPrevious}>
          Previous
        </Button>
        <Button variant="outline" size="sm" onClick={() => onPage(1)} disabled={!canNext}>
          Next
        </Button>
      </div>
    </div>
  );
}
