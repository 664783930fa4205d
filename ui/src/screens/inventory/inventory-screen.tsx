import { Allowed } from "@/shell/components/allowed";
import { Package, Plus, RefreshCw, TriangleAlert } from "lucide-react";
import { useCallback, useState } from "react";
import { db, type InventorySummary } from "@/lib/db";
import { usePagedList } from "@/lib/use-paged-list";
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
import { useFarmStore, type Farm } from "@/state/farm-store";
import { AddInventoryItemDialog } from "./add-inventory-item-dialog";
import { CATEGORIES, STATUS_FILTERS, type Option } from "./inventory-options";
import { InventoryItemCard } from "./inventory-item-card";
import { InventoryStatCards, StockAlerts } from "./inventory-stats";
import { isFiltering, type InventoryFilter } from "./stock-rules";
import { currencyOf, useFarmSettings } from "./use-farm-settings";
import { ImportButton } from "@/screens/imports/import-button";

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

/** Items read at a time: a few screenfuls of cards. */
const ITEMS_PAGE = 60;

const NO_FIGURES: InventorySummary = {
  totalItems: 0,
  totalValue: 0,
  lowStock: 0,
  categories: 0,
  attention: 0,
  alerts: [],
};

export function InventoryScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const [filter, setFilter] = useState<InventoryFilter>({
    search: "",
    category: "all",
    status: "all",
  });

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
  // One list per farm: an answer for a farm no longer selected never shows under this one's name.
  return <FarmInventory key={farm.id} farm={farm} filter={filter} onFilter={setFilter} />;
}

function FarmInventory({
  farm,
  filter,
  onFilter,
}: {
  farm: Farm;
  filter: InventoryFilter;
  onFilter: (update: (current: InventoryFilter) => InventoryFilter) => void;
}) {
  const settings = useFarmSettings(farm.id);
  const currency = currencyOf(settings);
  const farmId = farm.id;

  // The search, filters and figures are worked out on the host, a page of cards at a time.
  const fetchPage = useCallback(
    async (offset: number, limit: number) => {
      try {
        return await db.listInventoryPage(farmId, filter, offset, limit);
      } catch (error) {
        console.error("Error loading inventory:", error);
        throw error;
      }
    },
    [farmId, filter],
  );
  const list = usePagedList(fetchPage, ITEMS_PAGE);
  const stats = list.summary ?? NO_FIGURES;
  const { reload } = list;

  const setFilterField = (field: keyof InventoryFilter) => (value: string) => {
    onFilter((current) => ({ ...current, [field]: value }));
  };
  const changed = () => void reload();

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Inventory</h1>
          <p className="break-words text-muted-foreground">Manage inventory for {farm.name}</p>
        </div>
        <Allowed right="manage">
          <div className="flex flex-wrap gap-2">
            <ImportButton farmId={farm.id} kind="inventory" onImported={changed} />
            <AddInventoryItemDialog onItemAdded={changed} />
          </div>
        </Allowed>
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
      <StockAlerts summary={stats} />

      {list.loading && list.rows.length === 0 ? (
        <LoadingView text="Loading inventory..." />
      ) : list.error && list.rows.length === 0 ? (
        <Card>
          <CardContent>
            <EmptyState
              icon={TriangleAlert}
              title="Failed to load inventory"
              text={list.error}
              action={
                <Button variant="outline" onClick={changed}>
                  <RefreshCw aria-hidden="true" />
                  Try again
                </Button>
              }
            />
          </CardContent>
        </Card>
      ) : list.rows.length === 0 ? (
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
                  <Allowed right="manage">
                    <AddInventoryItemDialog
                      onItemAdded={changed}
                      trigger={
                        <Button>
                          <Plus aria-hidden="true" />
                          Add First Item
                        </Button>
                      }
                    />
                  </Allowed>
                }
              />
            )}
          </CardContent>
        </Card>
      ) : (
        <WindowedGrid
          items={list.rows}
          setSize={list.total}
          getKey={(item) => item.id}
          columnsFor={columnsFor}
          estimateRowHeight={260}
          aria-label="Inventory items"
          onShown={list.showThrough}
          renderItem={(item) => (
            <InventoryItemCard item={item} currency={currency} onChanged={changed} />
          )}
        />
      )}
    </div>
  );
}
