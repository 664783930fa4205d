import { Allowed } from "@/shell/components/allowed";
import { AlertTriangle, CheckCircle2, Banknote, Plus, Tractor, Wrench } from "lucide-react";
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { toastDeleted } from "@/shell/deleted-toast";
import { db, type EquipmentRow } from "@/lib/db";
import { currencyCode, formatCurrency, formatDisplayDate, humanize } from "@/lib/format";
import { Button } from "@/shell/components/button";
import { SearchField } from "@/shell/components/search-field";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { deleteQuestion, useConfirm } from "@/shell/components/confirm-dialog";
import { EmptyState, NoticeCard } from "@/shell/components/empty-state";
import { LoadErrorCard } from "@/shell/components/load-error-card";
import { FilterSelect } from "@/shell/components/filter-select";
import { LoadingView } from "@/shell/components/spinner";
import { StatCard } from "@/shell/components/stat-card";
import { WindowedGrid } from "@/shell/components/windowed-grid";
import { useFarmStore } from "@/state/farm-store";
import { EquipmentCard } from "./equipment-card";
import { EquipmentDialog } from "./equipment-dialog";
import { equipmentStats, filterEquipment, maintenanceState } from "./equipment-logic";
import { EQUIPMENT_STATUSES, EQUIPMENT_TYPES } from "./equipment-options";
import { inNumber, pluralise } from "@/lib/plural";
import { ImportButton } from "@/screens/imports/import-button";

const TYPE_FILTERS = [
  { value: "all", label: "All Types" },
  ...EQUIPMENT_TYPES.map((type) => ({ value: type, label: type })),
];
const STATUS_FILTERS = [{ value: "all", label: "All Status" }, ...EQUIPMENT_STATUSES];

type Editing = { item: EquipmentRow | null } | null;

// Only the cards near the visible part of the page are drawn; the columns follow the screen's
// container breakpoints (@xl, @5xl).
const columnsFor = (width: number) => (width >= 1024 ? 3 : width >= 576 ? 2 : 1);

export function EquipmentScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const [items, setItems] = useState<EquipmentRow[]>([]);
  const [workerNames, setWorkerNames] = useState<string[]>([]);
  const [currency, setCurrency] = useState("GHS");
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState<unknown>(null);
  const [search, setSearch] = useState("");
  const [type, setType] = useState("all");
  const [status, setStatus] = useState("all");
  const [editing, setEditing] = useState<Editing>(null);
  const { confirm, dialog: confirmDialog } = useConfirm();
  const latest = useRef(0);
  const farmId = farm?.id;

  const load = useCallback(async () => {
    if (!farmId) return;
    const request = ++latest.current;
    const current = () => request === latest.current;
    setLoading(true);
    try {
      const rows = await db.getEquipmentByFarm(farmId);
      if (!current()) return;
      setItems(rows);
      setLoadError(null);
      const workers = await db.getWorkersByFarm(farmId);
      if (!current()) return;
      setWorkerNames(workers.map((worker) => worker.name));
      const settings = await db.getOrCreateFarmSettings(farmId);
      if (current()) setCurrency(settings.currency || "GHS");
    } catch (error) {
      console.error("Error loading equipment:", error);
      toast.error("Failed to load equipment");
      if (current()) setLoadError(error);
    } finally {
      if (current()) setLoading(false);
    }
  }, [farmId]);

  useEffect(() => {
    setItems([]);
    setLoadError(null);
    setWorkerNames([]);
    setCurrency("GHS");
    void load();
  }, [load]);

  const deferredSearch = useDeferredValue(search);
  const listed = useMemo(
    () => filterEquipment(items, { search: deferredSearch, type, status }),
    [items, deferredSearch, type, status],
  );
  const stats = useMemo(() => equipmentStats(items, listed, new Date()), [items, listed]);
  const dueIds = useMemo(() => new Set(stats.due.map((item) => item.id)), [stats]);

  if (!farm) {
    return (
      <NoticeCard
        icon={Tractor}
        title="No Farm Selected"
        text="Please select a farm from the sidebar to view and manage equipment."
      />
    );
  }

  const remove = async (item: EquipmentRow) => {
    const { question, ...words } = deleteQuestion(
      "equipment",
      item.name,
      "Expenses recorded for it stay in the books.",
    );
    if (!(await confirm(question, words))) return;
    try {
      const deleted = await db.deleteEquipment(item.id);
      toastDeleted("Equipment deleted", deleted, { onRestored: () => void load() });
      void load();
    } catch (error) {
      console.error("Error deleting equipment:", error);
      toast.error("Failed to delete equipment");
    }
  };

  const open = (item: EquipmentRow | null) => setEditing({ item });
  const filtering = search !== "" || type !== "all" || status !== "all";
  const currencyLabel = currencyCode(currency);
  const dueCount = stats.due.length;

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Equipment</h1>
          <p className="break-words text-muted-foreground">Manage equipment for {farm.name}</p>
        </div>
        <Allowed right="manage">
          <div className="flex flex-wrap gap-2">
            <ImportButton farmId={farm.id} kind="equipment" onImported={() => void load()} />
            <Button onClick={() => open(null)}>
              <Plus aria-hidden="true" />
              Add Equipment
            </Button>
          </div>
        </Allowed>
      </div>

      <div className="grid grid-cols-2 gap-3 @2xl:flex">
        <SearchField
          label="Search equipment"
          placeholder="Search equipment..."
          value={search}
          onChange={setSearch}
          className="col-span-2 flex-1"
        />
        <FilterSelect placeholder="Type" value={type} options={TYPE_FILTERS} onChange={setType} />
        <FilterSelect
          placeholder="Status"
          value={status}
          options={STATUS_FILTERS}
          onChange={setStatus}
        />
      </div>

      <div className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
        <StatCard title="Total Equipment" value={stats.total} icon={Tractor} />
        <StatCard
          title="Operational"
          value={stats.operational}
          icon={CheckCircle2}
          iconClassName="text-green-600"
        />
        <StatCard
          title="Total Value"
          value={formatCurrency(stats.totalValue, currency)}
          icon={Banknote}
        />
        <StatCard
          title="Maintenance Due"
          value={dueCount}
          icon={Wrench}
          iconClassName="text-orange-600"
        />
      </div>

      {dueCount > 0 && (
        <Card
          role="region"
          aria-label="Maintenance Alerts"
          className="gap-3 border-orange-200 bg-orange-50 py-4 dark:border-orange-900/60 dark:bg-orange-950/30"
        >
          <CardHeader className="px-4">
            <CardTitle className="flex items-center gap-2 text-orange-800 dark:text-orange-300">
              <AlertTriangle aria-hidden="true" className="size-4" />
              Maintenance Alerts
            </CardTitle>
            <CardDescription>
              {`${pluralise(dueCount, "equipment item")} ${inNumber(dueCount, "needs", "need")} maintenance soon`}
            </CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-1 px-4 text-sm">
            {stats.due.slice(0, 3).map((item) => (
              <div key={item.id} className="flex flex-wrap justify-between gap-x-3">
                <span className="font-medium">
                  {item.name}{" "}
                  <span className="font-normal text-muted-foreground">
                    ({humanize(item.status)})
                  </span>
                </span>
                <span>Due {formatDisplayDate(item.next_maintenance)}</span>
              </div>
            ))}
            {dueCount > 3 && (
              <p className="text-muted-foreground">And {dueCount - 3} more items...</p>
            )}
          </CardContent>
        </Card>
      )}

      {loading ? (
        <LoadingView text="Loading equipment..." />
      ) : loadError !== null ? (
        <LoadErrorCard
          title="Failed to load equipment"
          error={loadError}
          onRetry={() => void load()}
        />
      ) : listed.length === 0 ? (
        <Card>
          <CardContent>
            {filtering ? (
              <EmptyState
                icon={Tractor}
                title="No equipment found"
                text="Try adjusting your search or filters to find equipment."
              />
            ) : (
              <EmptyState
                icon={Tractor}
                title="No equipment yet"
                text="Add your first equipment to get started with equipment management."
                action={
                  <Allowed right="manage">
                    <Button onClick={() => open(null)}>
                      <Plus aria-hidden="true" />
                      Add First Equipment
                    </Button>
                  </Allowed>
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
          estimateRowHeight={340}
          aria-label="Equipment"
          renderItem={(item) => (
            <EquipmentCard
              item={item}
              due={dueIds.has(item.id) ? maintenanceState(item) : null}
              currency={currency}
              onEdit={() => open(item)}
              onDelete={() => void remove(item)}
            />
          )}
        />
      )}

      {editing && (
        <EquipmentDialog
          key={editing.item?.id ?? "new"}
          farmId={farm.id}
          item={editing.item}
          workerNames={workerNames}
          currencyLabel={currencyLabel}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void load();
          }}
          onSavedAnother={() => void load()}
        />
      )}
      {confirmDialog}
    </div>
  );
}
