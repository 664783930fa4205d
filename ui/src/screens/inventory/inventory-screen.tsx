import { Package, Plus, RefreshCw, TriangleAlert } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { db, type InventoryRow } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import { SearchField } from "@/shell/components/search-field";
import { Card, CardContent } from "@/shell/components/card";
import { EmptyState, NoticeCard } from "@/shell/components/empty-state";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import { LoadingView } from "@/shell/components/spinner";
import { WindowedGrid } from "@/shell/components/windowed-grid";
import { useFarmStore } from "@/state/farm-store";
import { AddInventoryItemDialog } from "./add-inventory-item-dialog";
import { CATEGORIES, STATUS_FILTERS, type Option } from "./inventory-options";
import { InventoryItemCard } from "./inventory-item-card";
import { InventoryStatCards, StockAlerts } from "./inventory-stats";
import { filterItems, inventoryStats, isFiltering, type InventoryFilter } from "./stock-rules";
import { currencyOf, useFarmSettings } from "./use-farm-settings";

const CATEGORY_FILTERS: Option[] = [{ value: "all", label: "All Categories" }, ...CATEGORIES];
// Only the cards near the visible part of the page are drawn, so years of stock stay quick.
// The columns follow the screen's container breakpoints (@2xl, @5xl).
const columnsFor = (width: number) => (width >= 1024 ? 3 : width >= 672 ? 2 : 1);

function FilterSelect({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: string;
  options: Option[];
  onChange: (value: string) => void;
}) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger aria-label={label} className="w-auto min-w-0 flex-1 @3xl:w-44 @3xl:flex-none">
        <SelectValue placeholder={label} />
      </SelectTrigger>
      <SelectContent>
        {options.map((option) => (
          <SelectItem key={option.value} value={option.value}>
            {option.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

export function InventoryScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const settings = useFarmSettings(farm?.id);
  const currency = currencyOf(settings);
  const [items, setItems] = useState<InventoryRow[]>([]);
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [filter, setFilter] = useState<InventoryFilter>({
    search: "",
    category: "all",
    status: "all",
  });

  const load = useCallback(async () => {
    if (!farm) return;
    setLoading(true);
    try {
      setItems(await db.getInventoryByFarm(farm.id));
      setLoadError(null);
    } catch (error) {
      console.error("Error loading inventory:", error);
      setItems([]);
      setLoadError(failureText(error));
    } finally {
      setLoading(false);
    }
  }, [farm]);

  useEffect(() => {
    setItems([]);
    void load();
  }, [load]);

  const listed = useMemo(() => filterItems(items, filter), [items, filter]);
  const stats = useMemo(() => inventoryStats(items), [items]);

  if (!farm) {
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={Package}
          title="No Farm Selected"
          text="Please select a farm from the sidebar to view and manage inventory."
        />
      </div>
    );
  }

  const setFilterField = (field: keyof InventoryFilter) => (value: string) => {
    setFilter((current) => ({ ...current, [field]: value }));
  };
  const reload = () => void load();

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Inventory</h1>
          <p className="break-words text-muted-foreground">Manage inventory for {farm.name}</p>
        </div>
        <AddInventoryItemDialog onItemAdded={reload} />
      </div>

      <div className="flex flex-wrap gap-3">
        <SearchField
          label="Search inventory"
          placeholder="Search inventory..."
          value={filter.search}
          onChange={setFilterField("search")}
          className="basis-full @3xl:flex-1 @3xl:basis-0"
        />
        <FilterSelect
          label="Category"
          value={filter.category}
          options={CATEGORY_FILTERS}
          onChange={setFilterField("category")}
        />
        <FilterSelect
          label="Status"
          value={filter.status}
          options={STATUS_FILTERS}
          onChange={setFilterField("status")}
        />
      </div>

      <InventoryStatCards stats={stats} currency={currency} />
      <StockAlerts items={items} />

      {loading && items.length === 0 ? (
        <LoadingView text="Loading inventory..." />
      ) : loadError ? (
        <Card>
          <CardContent>
            <EmptyState
              icon={TriangleAlert}
              title="Failed to load inventory"
              text={loadError}
              action={
                <Button variant="outline" onClick={reload}>
                  <RefreshCw aria-hidden="true" />
                  Try again
                </Button>
              }
            />
          </CardContent>
        </Card>
      ) : listed.length === 0 ? (
        <Card>
          <CardContent>
            {isFiltering(filter) ? (
              <EmptyState
                icon={Package}
                title="No items found"
                text="Try adjusting your search or filters to find items."
              />
            ) : (
              <EmptyState
                icon={Package}
                title="No inventory items yet"
                text="Add your first inventory item to get started with inventory management."
                action={
                  <AddInventoryItemDialog
                    onItemAdded={reload}
                    trigger={
                      <Button>
                        <Plus aria-hidden="true" />
                        Add First Item
                      </Button>
                    }
                  />
                }
              />
            )}
          </CardContent>
        </Card>
      ) : (
        <WindowedGrid
          items={listed}
          getKey={(item) => item.id}
          columnsFor={columnsFor}
          estimateRowHeight={260}
          aria-label="Inventory items"
          renderItem={(item) => (
            <InventoryItemCard item={item} currency={currency} onChanged={reload} />
          )}
        />
      )}
    </div>
  );
}
