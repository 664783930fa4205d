import { failureText } from "@/lib/errors";
import { useState } from "react";
import { toast } from "sonner";
import { db, type WorkerRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { DatePicker } from "@/shell/components/date-picker";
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
import { ROLES, WORKER_STATUSES } from "./workforce-options";

interface WorkerForm {
  name: string;
  email: string;
  phone: string;
  role: string;
  status: string;
  joinDate: string;
  location: string;
}

type Errors = Partial<Record<"name" | "joinDate", string>>;

const formOf = (worker: WorkerRow | null): WorkerForm =>
  worker
    ? {
        name: worker.name,
        email: worker.email ?? "",
        phone: worker.phone ?? "",
        role: worker.role,
        status: worker.status,
        joinDate: worker.join_date ?? "",
        location: worker.location ?? "",
      }
    : {
        name: "",
        email: "",
        phone: "",
        role: "Field Worker",
        status: "active",
        joinDate: todayLocal(),
        location: "",
      };

const orNull = (text: string) => text.trim() || null;

/** The add dialog (no worker) and the edit dialog share one form. */
export function WorkerDialog({
  farmId,
  worker,
  onClose,
  onSaved,
  onSavedAnother,
}: {
  farmId: string;
  /** null to add a worker. */
  worker: WorkerRow | null;
  onClose: () => void;
  onSaved: () => void;
  /** After "Save and add another": the list refreshes while the dialog stays open. */
  onSavedAnother?: () => void;
}) {
  const [form, setForm] = useState(() => formOf(worker));
  const [errors, setErrors] = useState<Errors>({});
  const [saving, setSaving] = useState(false);
  const editing = worker !== null;

  const set = (field: keyof WorkerForm) => (value: string) => {
    setForm((current) => ({ ...current, [field]: value }));
    if (field === "name" || field === "joinDate") {
      setErrors((current) => ({ ...current, [field]: undefined }));
    }
  };

  const save = async (again: boolean): Promise<boolean> => {
    const found: Errors = {};
    if (!form.name.trim()) found.name = "Name is required";
    if (!form.joinDate) found.joinDate = "Join date is required";
    setErrors(found);
    if (Object.keys(found).length > 0) return false;

    setSaving(true);
    try {
      if (worker) {
        await db.updateWorker(worker.id, {
          name: form.name.trim(),
          email: orNull(form.email),
          phone: orNull(form.phone),
          role: form.role,
          status: form.status,
          join_date: form.joinDate,
          location: orNull(form.location),
        });
        toast.success("Worker updated successfully");
      } else {
        await db.createWorker(
          farmId,
          form.name.trim(),
          orNull(form.email),
          orNull(form.phone),
          form.role,
          form.status,
          form.joinDate,
          orNull(form.location),
        );
        toast.success("Worker added successfully");
      }
      if (again && !editing) {
        // The next record of the same kind: what such records share stays.
        setForm((current) => ({
          ...formOf(null),
          role: current.role,
          status: current.status,
          joinDate: current.joinDate,
          location: current.location,
        }));
        onSavedAnother?.();
      } else onSaved();
      return true;
    } catch (error) {
      console.error(editing ? "Failed to update worker:" : "Failed to add worker:", error);
      toast.error(editing ? "Failed to update worker" : "Failed to add worker", {
        description: failureText(error),
      });
      return false;
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent>
        <DialogForm
          onSave={save}
          onCancel={onClose}
          saving={saving}
          submitLabel={editing ? "Save Changes" : "Add Worker"}
          addAnother={!editing}
        >
          <DialogHeader>
            <DialogTitle>{editing ? "Edit Worker" : "Add Worker"}</DialogTitle>
            <DialogDescription>
              {editing ? "Update worker details." : "Add a new worker to this farm."}
            </DialogDescription>
          </DialogHeader>
          <FormField label="Full Name *" error={errors.name}>
            <Input
              required
              autoComplete="off"
              value={form.name}
              onChange={(event) => set("name")(event.target.value)}
            />
          </FormField>
          <div className="grid gap-4 sm:grid-cols-2">
            <FormField label="Email">
              <Input
                type="email"
                autoComplete="off"
                value={form.email}
                onChange={(event) => set("email")(event.target.value)}
              />
            </FormField>
            <FormField label="Phone">
              <Input
                type="tel"
                autoComplete="off"
                value={form.phone}
                onChange={(event) => set("phone")(event.target.value)}
              />
            </FormField>
            <ChoiceField
              label="Role *"
              value={form.role}
              options={optionsWith(ROLES, form.role)}
              onChange={set("role")}
            />
            <ChoiceField
              label="Status *"
              value={form.status}
              options={WORKER_STATUSES}
              onChange={set("status")}
            />
          </div>
          <FormField label="Join Date *" error={errors.joinDate}>
            <DatePicker clearable value={form.joinDate} onChange={set("joinDate")} />
          </FormField>
          <FormField label="Location">
            <Input
              placeholder="e.g. Field A"
              value={form.location}
              onChange={(event) => set("location")(event.target.value)}
            />
          </FormField>
        </DialogForm>
      </DialogContent>
    </Dialog>
  );
}

// A stored role outside the list stays selectable, so editing does not silently change it.
function optionsWith(values: readonly string[], current: string) {
  const all = current && !values.includes(current) ? [...values, current] : values;
  return all.map((value) => ({ value, label: value }));
}
