import * as DropdownPrimitive from "@radix-ui/react-dropdown-menu";
import {
  flexRender,
  getCoreRowModel,
  getFilteredRowModel,
  getPaginationRowModel,
  getSortedRowModel,
  useReactTable,
  type ColumnDef,
  type ColumnFiltersState,
  type SortingState,
  type VisibilityState,
} from "@tanstack/react-table";
import { AlertCircle, Calendar, Check, ChevronDown, ClipboardList, RefreshCw } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { db, type CropRecord } from "@/lib/db";
import { cn } from "@/lib/cn";
import { failureText } from "@/lib/errors";
import { formatDisplayDate } from "@/lib/format";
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
    filterFn: "includesString",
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
      if (lines.length === 0) return <span className="text-muted-foreground">No key data</span>;
      return (
        <div className="flex flex-col text-xs">
          {lines.map((line, index) => (
            <span key={index}>{line}</span>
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

type Load = { state: "loading" } | { state: "loaded" } | { state: "failed"; error: string };

/** The cycle's records; it hears of new ones only on Refresh or when shown again. */
export function CropRecordsTable({ cycleId }: { cycleId: string; farmId?: string }) {
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [records, setRecords] = useState<CropRecord[]>([]);

  const refresh = useCallback(
    async (current: { value: boolean } = { value: true }) => {
      setLoad({ state: "loading" });
      try {
        const rows = await db.listCropRecords(cycleId);
        if (!current.value) return;
        setRecords(rows);
        setLoad({ state: "loaded" });
      } catch (error) {
        console.error("Error loading crop records:", error);
        if (current.value) setLoad({ state: "failed", error: failureText(error) });
      }
    },
    [cycleId],
  );

  useEffect(() => {
    const current = { value: true };
    void refresh(current);
    return () => {
      current.value = false;
    };
  }, [refresh]);

  const loading = load.state === "loading";
  return (
    <Card>
      <CardHeader className="flex flex-row flex-wrap items-start justify-between gap-2">
        <div>
          <CardTitle>Crop Records</CardTitle>
          <CardDescription>
            {load.state === "loaded"
              ? `Daily and weekly records for this crop (${records.length} records)`
              : "Daily and weekly records for this crop"}
          </CardDescription>
        </div>
        {load.state !== "loading" || records.length > 0 ? (
          <Button variant="outline" size="sm" onClick={() => void refresh()} disabled={loading}>
            <RefreshCw aria-hidden="true" className={cn(loading && "animate-spin")} />
            Refresh
          </Button>
        ) : null}
      </CardHeader>
      <CardContent>
        {load.state === "loading" && records.length === 0 ? (
          <div role="status" className="flex justify-center py-8">
            <Spinner className="size-6" />
            <span className="sr-only">Loading records</span>
          </div>
        ) : load.state === "failed" ? (
          <EmptyState
            icon={AlertCircle}
            title="Failed to load crop records"
            text={load.error}
            action={
              <Button variant="outline" onClick={() => void refresh()}>
                Try again
              </Button>
            }
          />
        ) : records.length === 0 ? (
          <EmptyState
            icon={ClipboardList}
            title="No records yet"
            text="Start recording daily activities using the record buttons in the crop management section."
          />
        ) : (
          <RecordsGrid records={records} />
        )}
      </CardContent>
    </Card>
  );
}

function RecordsGrid({ records }: { records: CropRecord[] }) {
  const [sorting, setSorting] = useState<SortingState>([]);
  // Held as table state: a filter list made afresh on each render would reset the page, render
  // again and never settle.
  const [filters, setFilters] = useState<ColumnFiltersState>([]);
  const [visibility, setVisibility] = useState<VisibilityState>({});
  const table = useReactTable({
    data: records,
    columns,
    state: {
      sorting,
      columnVisibility: visibility,
      columnFilters: filters,
    },
    onColumnFiltersChange: setFilters,
    // The date header only alternates between ascending and descending.
    enableSortingRemoval: false,
    onSortingChange: setSorting,
    onColumnVisibilityChange: setVisibility,
    getCoreRowModel: getCoreRowModel(),
    getSortedRowModel: getSortedRowModel(),
    getFilteredRowModel: getFilteredRowModel(),
    getPaginationRowModel: getPaginationRowModel(),
    initialState: { pagination: { pageSize: 10 } },
  });

  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-2">
        <Input
          aria-label="Filter records"
          placeholder="Filter records..."
          className="max-w-xs"
          value={(table.getColumn("record_type")?.getFilterValue() as string) ?? ""}
          onChange={(event) =>
            table.getColumn("record_type")?.setFilterValue(event.target.value || undefined)
          }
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
            {table.getRowModel().rows.length === 0 ? (
              <tr>
                <td colSpan={table.getVisibleLeafColumns().length} className="h-20 text-center">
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
        <Button
          variant="outline"
          size="sm"
          onClick={() => table.previousPage()}
          disabled={!table.getCanPreviousPage()}
        >
          Previous
        </Button>
        <Button
          variant="outline"
          size="sm"
          onClick={() => table.nextPage()}
          disabled={!table.getCanNextPage()}
        >
          Next
        </Button>
      </div>
    </div>
  );
}
