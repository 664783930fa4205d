import { failureText } from "@/lib/errors";
import { useState } from "react";
import { toast } from "sonner";
import { db, type TaskRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { DialogForm } from "@/shell/components/dialog-form";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { ChoiceField } from "@/shell/components/settings-controls";
import { Textarea } from "@/shell/components/textarea";
import { readHours } from "./tasks-logic";
import { PRIORITIES, TASK_CATEGORIES, TASK_STATUSES, UNASSIGNED } from "./workforce-options";

interface TaskForm {
  title: string;
  description: string;
  status: string;
  priority: string;
  assignedTo: string;
  dueDate: string;
  estimatedHours: string;
  category: string;
}

const formOf = (task: TaskRow | null): TaskForm =>
  task
    ? {
        title: task.title,
        description: task.description ?? "",
        status: task.status,
        priority: task.priority,
        assignedTo: task.assigned_to || UNASSIGNED,
        dueDate: task.due_date || todayLocal(),
        estimatedHours: task.estimated_hours ? String(task.estimated_hours) : "0",
        category: task.category || "Maintenance",
      }
    : {
        title: "",
        description: "",
        status: "pending",
        priority: "medium",
        assignedTo: UNASSIGNED,
        dueDate: todayLocal(),
        estimatedHours: "2",
        category: "Maintenance",
      };

const asOptions = (values: readonly string[]) => values.map((value) => ({ value, label: value }));

// Keeps a stored value that is not (or no longer) offered, so saving writes it back unchanged.
function withCurrent(values: readonly string[], current: string): string[] {
  const unique = [...new Set(values)];
  return current && !unique.includes(current) ? [...unique, current] : unique;
}

/** The add dialog (no task) and the edit dialog share one form. */
export function TaskDialog({
  farmId,
  task,
  workerNames,
  onClose,
  onSaved,
  onSavedAnother,
}: {
  farmId: string;
  /** null to create a task. */
  task: TaskRow | null;
  /** The farm's workers, newest first. */
  workerNames: readonly string[];
  onClose: () => void;
  onSaved: () => void;
  /** After "Save and add another": the list refreshes while the dialog stays open. */
  onSavedAnother?: () => void;
}) {
  const [form, setForm] = useState(() => formOf(task));
  const [titleError, setTitleError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const editing = task !== null;

  const set = (field: keyof TaskForm) => (value: string) => {
    setForm((current) => ({ ...current, [field]: value }));
    if (field === "title") setTitleError(null);
  };

  const save = async (again: boolean): Promise<boolean> => {
    if (!form.title.trim()) {
      setTitleError("Title is required");
      return false;
    }
    const record = {
      title: form.title.trim(),
      description: form.description.trim() || null,
      priority: form.priority,
      assigned_to: form.assignedTo === UNASSIGNED ? null : form.assignedTo,
      due_date: form.dueDate,
      estimated_hours: readHours(form.estimatedHours),
      category: form.category,
    };
    setSaving(true);
    try {
      if (task) {
        await db.updateTask(task.id, { ...record, status: form.status });
        toast.success("Task updated successfully");
      } else {
        await db.createTask(farmId, { ...record, status: "pending" });
        toast.success("Task created successfully");
      }
      if (again && !editing) {
        // The next record of the same kind: what such records share stays.
        setForm((current) => ({
          ...formOf(null),
          priority: current.priority,
          assignedTo: current.assignedTo,
          dueDate: current.dueDate,
          category: current.category,
        }));
        onSavedAnother?.();
      } else onSaved();
      return true;
    } catch (error) {
      console.error(editing ? "Failed to update task:" : "Failed to create task:", error);
      toast.error(editing ? "Failed to update task" : "Failed to create task", {
        description: failureText(error),
      });
      return false;
    } finally {
      setSaving(false);
    }
  };

  const assignees = [UNASSIGNED, ...withCurrent(workerNames, form.assignedTo)].filter(
    (name, index, all) => all.indexOf(name) === index,
  );

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent>
        <DialogForm
          onSave={save}
          onCancel={onClose}
          saving={saving}
          submitLabel={editing ? "Save Changes" : "Create Task"}
          addAnother={!editing}
        >
          <DialogHeader>
            <DialogTitle>{editing ? "Edit Task" : "Add Task"}</DialogTitle>
            <DialogDescription>
              {editing ? "Modify task parameters." : "Create a new task for the farm."}
            </DialogDescription>
          </DialogHeader>
          <FormField label="Title *" error={titleError}>
            <Input
              required
              autoComplete="off"
              value={form.title}
              onChange={(event) => set("title")(event.target.value)}
            />
          </FormField>
          <FormField label="Description">
            <Textarea
              rows={3}
              value={form.description}
              onChange={(event) => set("description")(event.target.value)}
            />
          </FormField>
          <div className="grid gap-4 sm:grid-cols-2">
            <ChoiceField
              label="Category"
              value={form.category}
              options={asOptions(withCurrent(TASK_CATEGORIES, form.category))}
              onChange={set("category")}
            />
            {editing && (
              <ChoiceField
                label="Status *"
                value={form.status}
                options={TASK_STATUSES}
                onChange={set("status")}
              />
            )}
            <ChoiceField
              label="Priority *"
              value={form.priority}
              options={PRIORITIES}
              onChange={set("priority")}
            />
            <ChoiceField
              label="Assigned To"
              value={form.assignedTo}
              options={asOptions(assignees)}
              onChange={set("assignedTo")}
            />
            <FormField label="Due Date">
              <Input
                type="date"
                value={form.dueDate}
                onChange={(event) => set("dueDate")(event.target.value)}
              />
            </FormField>
            <FormField label="Estimated Hours">
              <Input
                type="number"
                min={0}
                step={0.5}
                value={form.estimatedHours}
                onChange={(event) => set("estimatedHours")(event.target.value)}
              />
            </FormField>
          </div>
        </DialogForm>
      </DialogContent>
    </Dialog>
  );
}
