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

/** What an import that leaves the refused rows out stored, and what it refused. */
export interface ImportOutcome {
  created: number;
  errors?: ImportRowError[];
}

export interface ImportOptions {
  /** Store the good rows and return the refused ones instead of refusing the lot. */
  skipInvalid?: boolean;
  /** Rows sent earlier with `stageImportRows`, imported before `rows`. */
  stageId?: string;
}

export const importOperations = {
  /** All rows in one transaction; the first bad row refuses the lot with "Row n: …". */
  importRecords: (
    farmId: string,
    kind: ImportKind,
    rows: Record<string, unknown>[],
    options: ImportOptions = {},
  ) => call<ImportOutcome>("importRecords", { farmId, kind, rows, ...options }),
  /**
   * Holds rows on the host for one later `importRecords` naming the stage, for a sheet too large
   * for one call; nothing is stored until then.
   */
  stageImportRows: (
    farmId: string,
    kind: ImportKind,
    rows: Record<string, unknown>[],
    stageId?: string,
  ) =>
    call<{ stageId: string; staged: number }>("importRecords", {
      farmId,
      kind,
      rows,
      stage: "add",
      ...(stageId ? { stageId } : {}),
    }),
  /** The same checks with nothing stored: every bad row and its message. */
  checkImportRecords: (farmId: string, kind: ImportKind, rows: Record<string, unknown>[]) =>
    call<ImportCheck>("importRecords", { farmId, kind, rows, dryRun: true }),
};
