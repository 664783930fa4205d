import { failureText } from "@/lib/errors";
import { useId, useState } from "react";
import { toast } from "sonner";
import { db, type ExpenseRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { storedFlag } from "@/lib/stored-values";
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
import { Label } from "@/shell/components/label";
import { ChoiceField } from "@/shell/components/settings-controls";
import { Switch } from "@/shell/components/switch";
import { useFarmStore } from "@/state/farm-store";
import { NO_LINK, linkColumns, linkOf, useCostLinks } from "./cost-link";
import { CATEGORIES, EXPENSE_STATUSES, PAYMENT_METHODS } from "./expense-options";

interface ExpenseForm {
  description: string;
  category: string;
  amount: string;
  date: string;
  vendor: string;
  paymentMethod: string;
  status: string;
  receipt: boolean;
  tags: string;
  link: string;
}

type Errors = Partial<Record<"description" | "amount" | "date", string>>;

const formOf = (expense: ExpenseRow | null): ExpenseForm =>
  expense
    ? {
        description: expense.description,
        category: expense.category,
        amount: String(expense.amount),
        date: expense.date,
        vendor: expense.vendor ?? "",
        paymentMethod: expense.payment_method || "Credit Card",
        status: expense.status,
        receipt: storedFlag(expense.receipt),
        tags: expense.tags ?? "",
        link: linkOf(expense),
      }
    : {
        description: "",
        category: "Seeds & Plants",
        amount: "",
        date: todayLocal(),
        vendor: "",
        paymentMethod: "Credit Card",
        status: "paid",
        receipt: false,
        tags: "",
        link: NO_LINK,
      };

// A stored value outside the offered list stays selectable, so saving writes it back unchanged.
function options(values: readonly string[], current: string) {
  const all = current && !values.includes(current) ? [...values, current] : values;
  return all.map((value) => ({ value, label: value }));
}

/** The add dialog (no expense) and the edit dialog share one form. */
export function ExpenseDialog({
  farmId,
  expense,
  currencyLabel,
  onClose,
  onSaved,
  onSavedAnother,
}: {
  farmId: string;
  expense: ExpenseRow | null;
  currencyLabel: string;
  onClose: () => void;
  onSaved: () => void;
  /** After "Save and add another": the list refreshes while the dialog stays open. */
  onSavedAnother?: () => void;
}) {
  const [form, setForm] = useState(() => formOf(expense));
  const [errors, setErrors] = useState<Errors>({});
  const [saving, setSaving] = useState(false);
  const receiptId = useId();
  const farmType = useFarmStore((state) => state.selectedFarm?.farmType);
  const links = useCostLinks(farmId, farmType);
  const editing = expense !== null;

  const set =
    <K extends keyof ExpenseForm>(field: K) =>
    (value: ExpenseForm[K]) => {
      setForm((current) => ({ ...current, [field]: value }));
      setErrors((current) => ({ ...current, [field]: undefined }));
    };

  const save = async (again: boolean): Promise<boolean> => {
    const amount = Number.parseFloat(form.amount);
    const found: Errors = {};
    if (!form.description.trim()) found.description = "Description is required";
    else if (!Number.isFinite(amount) || amount <= 0) {
      found.amount = "Valid positive amount is required";
    } else if (!form.date) found.date = "Date is required";
    setErrors(found);
    if (Object.keys(found).length > 0) return false;

    const record = {
      description: form.description.trim(),
      category: form.category,
      amount,
      date: form.date,
      vendor: form.vendor.trim(),
      payment_method: form.paymentMethod,
      status: form.status,
      receipt: form.receipt,
      tags: form.tags.trim(),
      ...linkColumns(form.link),
    };
    setSaving(true);
    try {
      if (expense) {
        await db.updateExpense(expense.id, record);
        toast.success("Expense updated successfully");
      } else {
        await db.createExpense(farmId, record);
        toast.success("Expense recorded successfully");
      }
      if (again && !expense) {
        // The next expense of the same day and kind: only what differs is typed again.
        setForm((current) => ({
          ...formOf(null),
          category: current.category,
          date: current.date,
          paymentMethod: current.paymentMethod,
          status: current.status,
          vendor: current.vendor,
        }));
        onSavedAnother?.();
      } else onSaved();
      return true;
    } catch (error) {
      console.error(editing ? "Error updating expense:" : "Error recording expense:", error);
      toast.error(editing ? "Failed to update expense" : "Failed to record expense", {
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
        {/* Checked here, so a zero or negative amount gets the form's own message. */}
        <DialogForm
          onSave={save}
          onCancel={onClose}
          saving={saving}
          submitLabel={editing ? "Save Changes" : "Record Expense"}
          addAnother={!editing}
          noValidate
        >
          <DialogHeader>
            <DialogTitle>{editing ? "Edit Expense" : "Add Expense"}</DialogTitle>
            <DialogDescription>
              {editing ? "Modify expense record details." : "Log a new expense for the farm."}
            </DialogDescription>
          </DialogHeader>
          <FormField label="Description *" error={errors.description}>
            <Input
              required
              autoComplete="off"
              value={form.description}
              onChange={(event) => set("description")(event.target.value)}
            />
          </FormField>
          <div className="grid gap-4 sm:grid-cols-2">
            <ChoiceField
              label="Category *"
              value={form.category}
              options={options(CATEGORIES, form.category)}
              onChange={set("category")}
            />
            <FormField label={`Amount (${currencyLabel}) *`} error={errors.amount}>
              <Input
                type="number"
                step="0.01"
                min={0}
                required
                value={form.amount}
                onChange={(event) => set("amount")(event.target.value)}
              />
            </FormField>
            <FormField label="Date *" error={errors.date}>
              <Input
                type="date"
                required
                value={form.date}
                onChange={(event) => set("date")(event.target.value)}
              />
            </FormField>
            <FormField label="Vendor">
              <Input
                autoComplete="off"
                value={form.vendor}
                onChange={(event) => set("vendor")(event.target.value)}
              />
            </FormField>
            <ChoiceField
              label="Payment Method"
              value={form.paymentMethod}
              options={options(PAYMENT_METHODS, form.paymentMethod)}
              onChange={set("paymentMethod")}
            />
            <ChoiceField
              label="Status *"
              value={form.status}
              options={
                EXPENSE_STATUSES.some((option) => option.value === form.status)
                  ? EXPENSE_STATUSES
                  : [...EXPENSE_STATUSES, { value: form.status, label: form.status }]
              }
              onChange={set("status")}
            />
          </div>
          {(links.length > 0 || form.link !== NO_LINK) && (
            <ChoiceField
              label="Spent on"
              value={form.link}
              options={[
                { value: NO_LINK, label: "The farm in general" },
                ...links,
                ...(form.link === NO_LINK || links.some((link) => link.value === form.link)
                  ? []
                  : [{ value: form.link, label: "The linked record" }]),
              ]}
              onChange={set("link")}
              searchable="Find a crop or animal"
            />
          )}
          <div className="flex items-center gap-3">
            <Switch id={receiptId} checked={form.receipt} onCheckedChange={set("receipt")} />
            <Label htmlFor={receiptId}>Has Receipt</Label>
          </div>
          <FormField label="Tags (comma-separated)">
            <Input
              placeholder="e.g. seeds, tomatoes"
              value={form.tags}
              onChange={(event) => set("tags")(event.target.value)}
            />
          </FormField>
        </DialogForm>
      </DialogContent>
    </Dialog>
  );
}
