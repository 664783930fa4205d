import { failureText } from "@/lib/errors";
import { useState } from "react";
import { toast } from "sonner";
import { db, type EquipmentRow } from "@/lib/db";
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
import { readAmount } from "./equipment-logic";
import {
  CONDITIONS,
  EQUIPMENT_STATUSES,
  EQUIPMENT_TYPES,
  FUEL_TYPES,
  UNASSIGNED,
} from "./equipment-options";

interface EquipmentForm {
  name: string;
  type: string;
  model: string;
  manufacturer: string;
  serialNumber: string;
  status: string;
  condition: string;
  location: string;
  purchaseDate: string;
  purchasePrice: string;
  currentValue: string;
  lastMaintenance: string;
  nextMaintenance: string;
  hoursUsed: string;
  fuelType: string;
  operator: string;
}

const numberText = (value: number | null | undefined) =>
  value === null || value === undefined ? "" : String(value);

const formOf = (item: EquipmentRow | null): EquipmentForm =>
  item
    ? {
        name: item.name,
        type: item.type,
        model: item.model ?? "",
        manufacturer: item.manufacturer ?? "",
        serialNumber: item.serial_number ?? "",
        status: item.status,
        condition: item.condition,
        location: item.location ?? "",
        purchaseDate: item.purchase_date ?? "",
        purchasePrice: numberText(item.purchase_price),
        currentValue: numberText(item.current_value),
        lastMaintenance: item.last_maintenance ?? "",
        nextMaintenance: item.next_maintenance ?? "",
        hoursUsed:
          item.hours_used === null || item.hours_used === undefined ? "0" : String(item.hours_used),
        fuelType: item.fuel_type || "Diesel",
        operator: item.operator || UNASSIGNED,
      }
    : {
        name: "",
        type: "Tractor",
        model: "",
        manufacturer: "",
        serialNumber: "",
        status: "operational",
        condition: "good",
        location: "",
        purchaseDate: todayLocal(),
        purchasePrice: "",
        currentValue: "",
        lastMaintenance: "",
        nextMaintenance: "",
        hoursUsed: "0",
        fuelType: "Diesel",
        operator: UNASSIGNED,
      };

// A stored value outside the offered list stays selectable, so saving writes it back unchanged.
function options(values: readonly string[], current: string) {
  const unique = [...new Set(values)];
  const all = current && !unique.includes(current) ? [...unique, current] : unique;
  return all.map((value) => ({ value, label: value }));
}

/** The add dialog (no item) and the edit dialog share one form. */
export function EquipmentDialog({
  farmId,
  item,
  workerNames,
  currencyLabel,
  onClose,
  onSaved,
  onSavedAnother,
}: {
  farmId: string;
  item: EquipmentRow | null;
  workerNames: readonly string[];
  /** The currency as the amount labels show it. */
  currencyLabel: string;
  onClose: () => void;
  onSaved: () => void;
  /** After "Save and add another": the list refreshes while the dialog stays open. */
  onSavedAnother?: () => void;
}) {
  const [form, setForm] = useState(() => formOf(item));
  const [nameError, setNameError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const editing = item !== null;

  const set = (field: keyof EquipmentForm) => (value: string) => {
    setForm((current) => ({ ...current, [field]: value }));
    if (field === "name") setNameError(null);
  };
  const text = (
    field: keyof EquipmentForm,
    label: string,
    extra: { placeholder?: string } = {},
  ) => (
    <FormField label={label}>
      <Input
        autoComplete="off"
        value={form[field]}
        onChange={(event) => set(field)(event.target.value)}
        {...extra}
      />
    </FormField>
  );
  const date = (field: keyof EquipmentForm, label: string) => (
    <FormField label={label}>
      <Input type="date" value={form[field]} onChange={(event) => set(field)(event.target.value)} />
    </FormField>
  );
  const number = (field: keyof EquipmentForm, label: string, step: string) => (
    <FormField label={label}>
      <Input
        type="number"
        min={0}
        step={step}
        value={form[field]}
        onChange={(event) => set(field)(event.target.value)}
      />
    </FormField>
  );

  const save = async (again: boolean): Promise<boolean> => {
    if (!form.name.trim()) {
      setNameError("Name is required");
      return false;
    }
    const record = {
      name: form.name.trim(),
      type: form.type,
      model: form.model.trim(),
      manufacturer: form.manufacturer.trim(),
      serial_number: form.serialNumber.trim(),
      status: form.status,
      condition: form.condition,
      location: form.location.trim(),
      purchase_date: form.purchaseDate,
      purchase_price: readAmount(form.purchasePrice),
      current_value: readAmount(form.currentValue),
      last_maintenance: form.lastMaintenance,
      next_maintenance: form.nextMaintenance,
      hours_used: readAmount(form.hoursUsed),
      fuel_type: form.fuelType,
      operator: form.operator,
    };
    setSaving(true);
    try {
      if (item) {
        await db.updateEquipment(item.id, record);
        toast.success("Equipment details updated");
      } else {
        await db.createEquipment(farmId, record);
        toast.success("Equipment added successfully");
      }
      if (again && !editing) {
        // The next record of the same kind: what such records share stays.
        setForm((current) => ({
          ...formOf(null),
          type: current.type,
          status: current.status,
          condition: current.condition,
          location: current.location,
          purchaseDate: current.purchaseDate,
          fuelType: current.fuelType,
        }));
        onSavedAnother?.();
      } else onSaved();
      return true;
    } catch (error) {
      console.error(editing ? "Failed to update equipment:" : "Failed to add equipment:", error);
      toast.error(editing ? "Failed to update equipment" : "Failed to add equipment", {
        description: failureText(error),
      });
      return false;
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent className="sm:max-w-2xl">
        <DialogForm
          onSave={save}
          onCancel={onClose}
          saving={saving}
          submitLabel={editing ? "Save Changes" : "Add Equipment"}
          addAnother={!editing}
        >
          <DialogHeader>
            <DialogTitle>{editing ? "Edit Equipment" : "Add Equipment"}</DialogTitle>
            <DialogDescription>
              {editing
                ? "Modify machine or system settings."
                : "Add a new machine or system to the farm."}
            </DialogDescription>
          </DialogHeader>
          <div className="grid gap-4 sm:grid-cols-2">
            <FormField label="Equipment Name *" error={nameError}>
              <Input
                required
                autoComplete="off"
                value={form.name}
                onChange={(event) => set("name")(event.target.value)}
              />
            </FormField>
            <ChoiceField
              label="Type *"
              value={form.type}
              options={options(EQUIPMENT_TYPES, form.type)}
              onChange={set("type")}
            />
            {text("model", "Model")}
            {text("manufacturer", "Manufacturer")}
            {text("serialNumber", "Serial Number")}
            <ChoiceField
              label="Status *"
              value={form.status}
              options={EQUIPMENT_STATUSES}
              onChange={set("status")}
            />
            <ChoiceField
              label="Condition *"
              value={form.condition}
              options={CONDITIONS}
              onChange={set("condition")}
            />
            {text("location", "Location", { placeholder: "e.g. Shed A" })}
            {date("purchaseDate", "Purchase Date")}
            {number("purchasePrice", `Purchase Price (${currencyLabel})`, "0.01")}
            {number("currentValue", `Current Value (${currencyLabel})`, "0.01")}
            {date("lastMaintenance", "Last Maintenance Date")}
            {date("nextMaintenance", "Next Maintenance Date")}
            {number("hoursUsed", "Hours Used", "any")}
            <ChoiceField
              label="Fuel Type"
              value={form.fuelType}
              options={options(FUEL_TYPES, form.fuelType)}
              onChange={set("fuelType")}
            />
            <ChoiceField
              label="Assigned Operator"
              value={form.operator}
              options={options([UNASSIGNED, ...workerNames], form.operator)}
              onChange={set("operator")}
            />
          </div>
        </DialogForm>
      </DialogContent>
    </Dialog>
  );
}
