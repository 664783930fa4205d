import { Allowed } from "@/shell/components/allowed";
import { Plus, UserCheck, UserPlus, Users, UsersRound } from "lucide-react";
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { toastDeleted } from "@/shell/deleted-toast";
import { db, type WorkerRow } from "@/lib/db";
import { Button } from "@/shell/components/button";
import { SearchField } from "@/shell/components/search-field";
import { Card, CardContent } from "@/shell/components/card";
import { deleteQuestion, useConfirm } from "@/shell/components/confirm-dialog";
import { EmptyState, NoticeCard } from "@/shell/components/empty-state";
import { LoadErrorCard } from "@/shell/components/load-error-card";
import { LoadingView } from "@/shell/components/spinner";
import { StatCard } from "@/shell/components/stat-card";
import { WindowedGrid } from "@/shell/components/windowed-grid";
import { useFarmStore } from "@/state/farm-store";
import { WorkerCard } from "./worker-card";
import { WorkerDialog } from "./worker-dialog";
import { matchesWorker, workerCount, workerStats } from "./workers-logic";
import { ImportButton } from "@/screens/imports/import-button";

type Editing = { worker: WorkerRow | null } | null;

// Only the cards near the visible part of the page are drawn; the columns follow the screen's
// container breakpoints (@xl, @5xl).
const columnsFor = (width: number) => (width >= 1024 ? 3 : width >= 576 ? 2 : 1);

export function WorkersScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const [workers, setWorkers] = useState<WorkerRow[]>([]);
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState<unknown>(null);
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<Editing>(null);
  const { confirm, dialog: confirmDialog } = useConfirm();
  const latest = useRef(0);
  const farmId = farm?.id;

  const load = useCallback(async () => {
    if (!farmId) return;
    const request = ++latest.current;
    setLoading(true);
    try {
      const rows = await db.getWorkersByFarm(farmId);
      if (request === latest.current) {
        setWorkers(rows);
        setLoadError(null);
      }
    } catch (error) {
      console.error("Failed to load workers:", error);
      toast.error("Failed to load workers");
      if (request === latest.current) setLoadError(error);
    } finally {
      if (request === latest.current) setLoading(false);
    }
  }, [farmId]);

  useEffect(() => {
    setWorkers([]);
    setLoadError(null);
    void load();
  }, [load]);

  const deferredSearch = useDeferredValue(search);
  const filtered = useMemo(
    () => workers.filter((worker) => matchesWorker(worker, deferredSearch)),
    [workers, deferredSearch],
  );
  const stats = useMemo(() => workerStats(workers), [workers]);
  const activeShown = useMemo(
    () => filtered.filter((worker) => worker.status === "active").length,
    [filtered],
  );

  if (!farm) {
    return (
      <NoticeCard
        icon={Users}
        title="No Farm Selected"
        text="Please select a farm from the sidebar to view and manage workers."
      />
    );
  }

  const remove = async (worker: WorkerRow) => {
    const { question, ...words } = deleteQuestion(
      "worker",
      worker.name,
      "Their tasks stay, with their name on them.",
    );
    if (!(await confirm(question, words))) return;
    try {
      const deleted = await db.deleteWorker(worker.id);
      toastDeleted("Worker removed successfully", deleted, { onRestored: () => void load() });
      void load();
    } catch (error) {
      console.error("Failed to remove worker:", error);
      toast.error("Failed to remove worker");
    }
  };

  const addButton = (text: string) => (
    <Allowed right="manage">
      <Button onClick={() => setEditing({ worker: null })}>
        <Plus aria-hidden="true" />
        {text}
      </Button>
    </Allowed>
  );

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Workers</h1>
          <p className="break-words text-muted-foreground">Manage workers for {farm.name}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <ImportButton farmId={farm.id} kind="workers" onImported={() => void load()} />
          {addButton("Add Worker")}
        </div>
      </div>

      <div className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
        <StatCard title="Total Workers" value={stats.total} icon={Users} />
        <StatCard
          title="Active Workers"
          value={stats.active}
          icon={UserCheck}
          iconClassName="text-green-600"
        />
        <StatCard
          title="Managers"
          value={stats.managers}
          icon={UsersRound}
          iconClassName="text-blue-600"
        />
        <StatCard title="New This Month" value={stats.newThisMonth} icon={UserPlus} />
      </div>

      <div className="flex flex-wrap items-center gap-3">
        <SearchField
          label="Search workers"
          placeholder="Search workers..."
          value={search}
          onChange={setSearch}
          className="min-w-48 flex-1"
        />
        <div className="flex gap-2 text-sm text-muted-foreground" aria-live="polite">
          <span data-testid="worker-count">{workerCount(filtered.length)}</span>
          <span aria-hidden="true">·</span>
          <span data-testid="active-count">{activeShown} active</span>
        </div>
      </div>

      {loading ? (
        <LoadingView text="Loading workers..." />
      ) : loadError !== null ? (
        <LoadErrorCard
          title="Failed to load workers"
          error={loadError}
          onRetry={() => void load()}
        />
      ) : filtered.length === 0 ? (
        <Card>
          <CardContent>
            {search ? (
              <EmptyState
                icon={Users}
                title="No workers found"
                text="Try adjusting your search terms to find workers."
              />
            ) : (
              <EmptyState
                icon={Users}
                title="No workers yet"
                text="Add your first worker to get started with team management."
                action={addButton("Add First Worker")}
              />
            )}
          </CardContent>
        </Card>
      ) : (
        <WindowedGrid
          items={filtered}
          getKey={(worker) => worker.id}
          columnsFor={columnsFor}
          estimateRowHeight={200}
          aria-label="Workers"
          renderItem={(worker) => (
            <WorkerCard
              worker={worker}
              onEdit={() => setEditing({ worker })}
              onRemove={() => void remove(worker)}
            />
          )}
        />
      )}

      {editing && (
        <WorkerDialog
          key={editing.worker?.id ?? "new"}
          farmId={farm.id}
          worker={editing.worker}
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
