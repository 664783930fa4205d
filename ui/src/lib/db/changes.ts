// Who changed a record of the farm, and when (tasks, stock items, sales).
import { call } from "./shared";

export interface RecordChange {
  action: "created" | "updated" | "deleted";
  changed_at: string;
  user_id: string | null;
  full_name: string | null;
  email: string | null;
}

export const changeOperations = {
  getRecordChanges: (farmId: string, recordId: string) =>
    call<RecordChange[]>("getRecordChanges", { farmId, recordId }),
};
