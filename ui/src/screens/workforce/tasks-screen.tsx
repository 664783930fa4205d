import { AlertCircle, CheckCircle2, ClipboardList, Play, Plus } from "lucide-react";
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { db, type TaskRow } from "@/lib/db";
import { Button } from "@/shell/components/button";
import { SearchField } from "@/shell/components/search-field";
import { Card, CardContent } from "@/shell/components/card";
import { useConfirm } from "@/shell/components/confirm-dialog";
import { EmptyState, NoticeCard } from "@/shell/components/empty-state";
import { FilterSelect } from "@/shell/components/filter-select";
import { PagedList } from "@/shell/components/paged-list";
import { LoadingView } from "@/shell/components/spinner";
import { StatCard } from "@/shell/components/stat-card";
import { useFarmStore } from "@/state/farm-store";
import { TaskCard } from "./task-card";
import { TaskDialog } from "./task-dialog";
import { effectiveStatus, filterTasks, statusWords, taskStats } from "./tasks-logic";
import { PRIORITY_FILTERS, STATUS_FILTERS } from "./workforce-options";

type Editing = { task: TaskRow | null } | null;

export function TasksScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const [tasks, setTasks] = useState<TaskRow[]>([]);
  const [workerNames, setWorkerNames] = useState<string[]>([]);
  const [loading, setLoading] = useState(false);
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState("all");
  const [priority, setPriority] = useState("all");
  const [editing, setEditing] = useState<Editing>(null);
  const { confirm, dialog: confirmDialog } = useConfirm();
  const latest = useRef(0);
  const farmId = farm?.id;

  const load = useCallback(async () => {
    if (!farmId) return;
    const request = ++latest.current;
    setLoading(true);
    try {
      const rows = await db.getTasksByFarm(farmId);
      if (request !== latest.current) return;
      setTasks(rows);
      const workers = await db.getWorkersByFarm(farmId);
      if (request === latest.current) setWorkerNames(workers.map((worker) => worker.name));
    } catch (error) {
      console.error("Failed to load tasks data:", error);
      toast.error("Failed to load tasks");
    } finally {
      if (request === latest.current) setLoading(false);
    }
  }, [farmId]);

  useEffect(() => {
    setTasks([]);
    setWorkerNames([]);
    void load();
  }, [load]);

  const deferredSearch = useDeferredValue(search);
  // One clock reading per change, so every task is judged against the same moment.
  const filtered = useMemo(
    () => filterTasks(tasks, { search: deferredSearch, status, priority }, new Date()),
    [tasks, deferredSearch, status, priority],
  );
  const stats = useMemo(() => taskStats(tasks, new Date()), [tasks]);

  if (!farm) {
    return (
      <NoticeCard
        icon={ClipboardList}
        title="No Farm Selected"
        text="Please select a farm from the sidebar to view and manage tasks."
      />
    );
  }

  const changeStatus = async (task: TaskRow, next: string) => {
    try {
      await db.updateTask(task.id, { status: next });
      toast.success(`Task status updated to ${statusWords(next)}`);
      void load();
    } catch (error) {
      console.error("Failed to update task status:", error);
      toast.error("Failed to update task status");
    }
  };

  const remove = async (task: TaskRow) => {
    if (!(await confirm("Are you sure you want to delete this task?"))) return;
    try {
      await db.deleteTask(task.id);
      toast.success("Task deleted successfully");
      void load();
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
        <Button onClick={() => setEditing({ task: null })}>
          <Plus aria-hidden="true" />
          Add Task
        </Button>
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

      {loading ? (
        <LoadingView text="Loading tasks..." />
      ) : filtered.length === 0 ? (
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
                  <Button onClick={() => setEditing({ task: null })}>
                    <Plus aria-hidden="true" />
                    Create First Task
                  </Button>
                }
              />
            )}
          </CardContent>
        </Card>
      ) : (
        <PagedList
          items={filtered}
          className="flex flex-col gap-3"
          render={(task) => (
            <TaskCard
              key={task.id}
              task={task}
              status={effectiveStatus(task, now)}
              onStatus={(next) => void changeStatus(task, next)}
              onEdit={() => setEditing({ task })}
              onDelete={() => void remove(task)}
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
            void load();
          }}
        />
      )}
      {confirmDialog}
    </div>
  );
}
