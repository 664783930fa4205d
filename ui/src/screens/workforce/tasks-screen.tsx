import { failureText } from "@/lib/errors";
import { AlertCircle, CheckCircle2, ClipboardList, Play, Plus } from "lucide-react";
import { useCallback, useDeferredValue, useEffect, useState } from "react";
import { toast } from "sonner";
import { toastDeleted } from "@/shell/deleted-toast";
import { todayLocal } from "@/lib/dates";
import { db, type TaskRow } from "@/lib/db";
import { usePagedList } from "@/lib/use-paged-list";
import { Button } from "@/shell/components/button";
import { SearchField } from "@/shell/components/search-field";
import { Card, CardContent } from "@/shell/components/card";
import { deleteQuestion, useConfirm } from "@/shell/components/confirm-dialog";
import { EmptyState, NoticeCard } from "@/shell/components/empty-state";
import { LoadErrorCard } from "@/shell/components/load-error-card";
import { FilterSelect } from "@/shell/components/filter-select";
import { LoadingView } from "@/shell/components/spinner";
import { StatCard } from "@/shell/components/stat-card";
import { WindowedGrid } from "@/shell/components/windowed-grid";
import { useFarmStore, type Farm } from "@/state/farm-store";
import { useFarmRight } from "@/lib/rights";
import { TaskCard } from "./task-card";
import { TaskDialog } from "./task-dialog";
import { effectiveStatus, statusWords } from "./tasks-logic";
import { PRIORITY_FILTERS, STATUS_FILTERS } from "./workforce-options";

type Editing = { task: TaskRow | null } | null;

export function TasksScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  if (!farm) {
    return (
      <NoticeCard
        icon={ClipboardList}
        title="No Farm Selected"
        text="Please select a farm from the sidebar to view and manage tasks."
      />
    );
  }
  // A farm of its own starts with an empty list, its own pages and its own workers.
  return <FarmTasks key={farm.id} farm={farm} />;
}

function FarmTasks({ farm }: { farm: Farm }) {
  const manage = useFarmRight("manage");
  const fieldWork = useFarmRight("fieldWork");
  const [workerNames, setWorkerNames] = useState<string[]>([]);
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState("all");
  const [priority, setPriority] = useState("all");
  const [editing, setEditing] = useState<Editing>(null);
  const { confirm, dialog: confirmDialog } = useConfirm();
  const farmId = farm.id;

  // The host searches and filters; "overdue" is judged by the page's own calendar day.
  const deferredSearch = useDeferredValue(search);
  const today = todayLocal();
  const fetchPage = useCallback(
    (offset: number, limit: number) =>
      db.listTasksPage(farmId, { search: deferredSearch, status, priority, today }, offset, limit),
    [farmId, deferredSearch, status, priority, today],
  );
  const list = usePagedList(fetchPage);
  const { reload } = list;

  useEffect(() => {
    if (!list.error) return;
    console.error("Failed to load tasks data:", list.error);
    toast.error("Failed to load tasks");
  }, [list.error]);

  useEffect(() => {
    let current = true;
    db.getWorkersByFarm(farmId).then(
      (workers) => {
        if (current) setWorkerNames(workers.map((worker) => worker.name));
      },
      (error: unknown) => {
        if (!current) return;
        console.error("Failed to load tasks data:", error);
        toast.error("Failed to load tasks");
      },
    );
    return () => {
      current = false;
    };
  }, [farmId]);

  const load = useCallback(() => void reload(), [reload]);
  const stats = list.summary ?? { total: 0, inProgress: 0, completed: 0, overdue: 0 };
  // The first page of this farm is on its way; later queries keep the rows shown until theirs come.
  const firstLoad = list.loading && list.summary === null;

  const changeStatus = async (task: TaskRow, next: string) => {
    try {
      await db.updateTask(task.id, { status: next });
      toast.success(`Task status updated to ${statusWords(next)}`);
      load();
    } catch (error) {
      console.error("Failed to update task status:", error);
      toast.error("Failed to update task status", { description: failureText(error) });
    }
  };

  const remove = async (task: TaskRow) => {
    const { question, ...words } = deleteQuestion("task", task.title);
    if (!(await confirm(question, words))) return;
    try {
      const deleted = await db.deleteTask(task.id);
      toastDeleted("Task deleted successfully", deleted, { onRestored: load });
      load();
    } catch (error) {
      console.error("Failed to delete task:", error);
      toast.error("Failed to delete task");
    }
  };

  const filtering = search !== "" || status !== "all" || priority !== "all";
  const now = new Date();

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Tasks</h1>
          <p className="break-words text-muted-foreground">Manage tasks for {farm.name}</p>
        </div>
        {manage && (
          <Button onClick={() => setEditing({ task: null })}>
            <Plus aria-hidden="true" />
            Add Task
          </Button>
        )}
      </div>

      <div className="grid grid-cols-2 gap-3 @2xl:flex">
        <SearchField
          label="Search tasks"
          placeholder="Search tasks..."
          value={search}
          onChange={setSearch}
          className="col-span-2 flex-1"
        />
        <FilterSelect
          placeholder="Status"
          value={status}
          options={STATUS_FILTERS}
          onChange={setStatus}
        />
        <FilterSelect
          placeholder="Priority"
          value={priority}
          options={PRIORITY_FILTERS}
          onChange={setPriority}
        />
      </div>

      <div className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
        <StatCard title="Total Tasks" value={stats.total} icon={ClipboardList} />
        <StatCard
          title="In Progress"
          value={stats.inProgress}
          icon={Play}
          iconClassName="text-blue-600"
        />
        <StatCard
          title="Completed"
          value={stats.completed}
          icon={CheckCircle2}
          iconClassName="text-green-600"
        />
        <StatCard
          title="Overdue"
          value={stats.overdue}
          icon={AlertCircle}
          iconClassName="text-red-600"
        />
      </div>

      {firstLoad ? (
        <LoadingView text="Loading tasks..." />
      ) : list.error !== null && list.summary === null ? (
        <LoadErrorCard
          title="Failed to load tasks"
          error={list.error}
          onRetry={() => void list.reload()}
        />
      ) : list.total === 0 ? (
        <Card>
          <CardContent>
            {filtering ? (
              <EmptyState
                icon={ClipboardList}
                title="No tasks found"
                text="Try adjusting your search or filters to find tasks."
              />
            ) : (
              <EmptyState
                icon={ClipboardList}
                title="No tasks yet"
                text="Create your first task to get started with task management."
                action={
                  manage && (
                    <Button onClick={() => setEditing({ task: null })}>
                      <Plus aria-hidden="true" />
                      Create First Task
                    </Button>
                  )
                }
              />
            )}
          </CardContent>
        </Card>
      ) : (
        <WindowedGrid
          items={list.rows}
          getKey={(task) => task.id}
          gap={12}
          estimateRowHeight={120}
          aria-label="Tasks"
          onShown={list.showThrough}
          renderItem={(task) => (
            <TaskCard
              task={task}
              status={effectiveStatus(task, now)}
              onStatus={fieldWork ? (next) => void changeStatus(task, next) : undefined}
              onEdit={manage ? () => setEditing({ task }) : undefined}
              onDelete={manage ? () => void remove(task) : undefined}
            />
          )}
        />
      )}

      {editing && (
        <TaskDialog
          key={editing.task?.id ?? "new"}
          farmId={farm.id}
          task={editing.task}
          workerNames={workerNames}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            load();
          }}
          onSavedAnother={() => load()}
        />
      )}
      {confirmDialog}
    </div>
  );
}
