import { useState } from "react";
import { RecordChanges } from "@/shell/components/record-changes";
import {
  CheckCircle2,
  Circle,
  CircleAlert,
  Clock,
  MoreVertical,
  Pencil,
  Play,
  Trash2,
  User,
  Calendar,
} from "lucide-react";
import type { TaskRow } from "@/lib/db";
import { cn } from "@/lib/cn";
import { formatDisplayDate } from "@/lib/format";
import { Badge, toneClasses } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { Card, CardContent } from "@/shell/components/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/shell/components/dropdown-menu";
import { statusWords } from "./tasks-logic";
import { categoryTone, priorityTone, taskStatusTone } from "./workforce-options";

const STATUS_ICONS = {
  completed: { icon: CheckCircle2, className: "text-green-600 dark:text-green-400" },
  in_progress: { icon: Play, className: "text-blue-600 dark:text-blue-400" },
  overdue: { icon: CircleAlert, className: "text-red-600 dark:text-red-400" },
} as const;

export function TaskCard({
  task,
  status,
  onStatus,
  onEdit,
  onDelete,
}: {
  task: TaskRow;
  /** The effective status: "overdue" or the stored one. */
  status: string;
  /** Each action left out is not offered (the role does not allow it). */
  onStatus?: (status: string) => void;
  onEdit?: () => void;
  onDelete?: () => void;
}) {
  const overdue = status === "overdue";
  const { icon: StatusIcon, className: iconClass } = STATUS_ICONS[
    status as keyof typeof STATUS_ICONS
  ] ?? { icon: Circle, className: "text-muted-foreground" };
  const hours = Number(task.estimated_hours) || 0;
  // Read only when opened: a long list of cards asks for none.
  const [showChanges, setShowChanges] = useState(false);

  return (
    <Card role="article" aria-label={task.title} className="py-4">
      <CardContent className="flex items-start gap-3 px-4">
        <StatusIcon
          aria-label={statusWords(status)}
          className={cn("mt-0.5 size-5 shrink-0", iconClass)}
        />
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <div className="flex flex-wrap items-center gap-2">
            <h3 className="min-w-0 font-semibold break-words">{task.title}</h3>
            {task.category && (
              <Badge variant="outline" className={toneClasses[categoryTone(task.category)]}>
                {task.category}
              </Badge>
            )}
          </div>
          {task.description && (
            <p className="text-sm break-words text-muted-foreground">{task.description}</p>
          )}
          <div className="flex flex-wrap gap-x-4 gap-y-1 text-sm text-muted-foreground">
            <span className="flex items-center gap-1">
              <User aria-hidden="true" className="size-3.5" />
              {task.assigned_to || "Unassigned"}
            </span>
            {task.due_date && (
              <span className="flex items-center gap-1">
                <Calendar aria-hidden="true" className="size-3.5" />
                Due {formatDisplayDate(task.due_date)}
                {overdue && (
                  <span className="font-medium text-red-600 dark:text-red-400">(Overdue)</span>
                )}
              </span>
            )}
            {hours > 0 && (
              <span className="flex items-center gap-1">
                <Clock aria-hidden="true" className="size-3.5" />
                {hours}h estimated
              </span>
            )}
          </div>
          <details
            className="text-sm text-muted-foreground"
            onToggle={(event) => setShowChanges(event.currentTarget.open)}
          >
            <summary className="w-fit cursor-pointer rounded-sm focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none">
              Who changed it
            </summary>
            {showChanges && (
              <RecordChanges
                farmId={task.farm_id}
                recordId={task.id}
                version={task.updated_at}
                className="mt-1 text-foreground"
              />
            )}
          </details>
        </div>
        <div className="flex shrink-0 flex-col items-end gap-1 sm:flex-row sm:items-center">
          <Badge variant="outline" className={toneClasses[priorityTone(task.priority)]}>
            {task.priority}
          </Badge>
          <Badge variant="outline" className={toneClasses[taskStatusTone(status)]}>
            {overdue ? "overdue" : statusWords(task.status)}
          </Badge>
        </div>
        {(onStatus || onEdit || onDelete) && (
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="ghost" size="icon" aria-label={`Actions for ${task.title}`}>
                <MoreVertical />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              {onStatus && task.status !== "completed" && task.status !== "in_progress" && (
                <DropdownMenuItem onSelect={() => onStatus("in_progress")}>
                  <Play />
                  Start Task
                </DropdownMenuItem>
              )}
              {onStatus && task.status !== "completed" && (
                <DropdownMenuItem onSelect={() => onStatus("completed")}>
                  <CheckCircle2 />
                  Mark Complete
                </DropdownMenuItem>
              )}
              {onEdit && (
                <DropdownMenuItem onSelect={onEdit}>
                  <Pencil />
                  Edit Task
                </DropdownMenuItem>
              )}
              {onDelete && (
                <DropdownMenuItem variant="destructive" onSelect={onDelete}>
                  <Trash2 />
                  Delete Task
                </DropdownMenuItem>
              )}
            </DropdownMenuContent>
          </DropdownMenu>
        )}
      </CardContent>
    </Card>
  );
}
