// The spreadsheet import: many records of one kind through their create operation, at once.
import { call } from "./shared";

export type ImportKind =
  "inventory" | "livestock" | "workers" | "equipment" | "expenses" | "cropTypes";

/** One refused row; `row` counts the rows sent from 1 and `message` already starts "Row n: ". */
export interface ImportRowError {
  row: number;
  message: string;
}

export interface ImportCheck {
  created: 0;
  valid: number;
  errors: ImportRowError[];
}

export const importOperations = {
  /** All rows in one transaction; the first bad row refuses the lot with "Row n: …". */
  importRecords: (farmId: string, kind: ImportKind, rows: Record<string, unknown>[]) =>
    call<{ created: number }>("importRecords", { farmId, kind, rows }),
  /** The same checks with nothing stored: every bad row and its message. */
  checkImportRecords: (farmId: string, kind: ImportKind, rows: Record<string, unknown>[]) =>
    call<ImportCheck>("importRecords", { farmId, kind, rows, dryRun: true }),
};
