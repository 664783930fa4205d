// Equipment.
import { call, type Changes } from "./shared";
import type { DeletedEntryRef } from "./safety";

export interface EquipmentRow {
  id: string;
  farm_id: string;
  name: string;
  type: string;
  model: string | null;
  manufacturer: string | null;
  serial_number: string | null;
  status: string;
  condition: string;
  location: string | null;
  purchase_date: string | null;
  purchase_price: number | null;
  current_value: number | null;
  last_maintenance: string | null;
  next_maintenance: string | null;
  hours_used: number | null;
  fuel_type: string | null;
  operator: string | null;
  created_at: string;
  updated_at: string;
}

export type NewEquipment = Partial<
  Omit<EquipmentRow, "id" | "farm_id" | "created_at" | "updated_at">
> &
  Pick<EquipmentRow, "name" | "type">;

export const equipmentOperations = {
  getEquipmentByFarm: (farmId: string) => call<EquipmentRow[]>("getEquipmentByFarm", { farmId }),
  createEquipment: (farmId: string, equipment: NewEquipment) =>
    call<EquipmentRow>("createEquipment", { farmId, equipment }),
  updateEquipment: (equipmentId: string, changes: Changes<EquipmentRow>) =>
    call<null>("updateEquipment", { equipmentId, changes }),
  deleteEquipment: (equipmentId: string) =>
    call<DeletedEntryRef>("deleteEquipment", { equipmentId }),
};
