// Backups, the startup check, restore, export and import.
import { call } from "./shared";

/** A verified copy in the backups folder. */
export interface BackupEntry {
  name: string;
  createdAt: string;
  size: number;
  verified: boolean;
  /** Taken just before a restore or import replaced the records. */
  beforeRestore: boolean;
}

/** What the host found when it first looked at the database file and brought it up to date. */
export interface StartupState {
  mode: "ready" | "recovery" | "readOnly" | "upgradeFailed";
  damagedFile?: string;
  reason?: string;
  message?: string;
}

/** The schema step under way at start, while a file of an older version is brought up to date. */
export interface UpgradeProgress {
  active: boolean;
  /** What is counted, e.g. "sales". */
  unit: string;
  done: number;
  total: number;
}

export interface ExportResult {
  name: string;
  folder: string;
  size: number;
}

export interface ExportChunk {
  data: string;
  size: number;
  done: boolean;
}

/** What a delete answers: its entry in "Recently deleted", for an undo. */
export interface DeletedEntryRef {
  deletedEntryId: string;
}

export type DeletedKind =
  "crop_cycle" | "stock_item" | "animal" | "worker" | "task" | "equipment" | "expense";

/** One delete kept for thirty days: the record, and per table how many rows went with it. */
export interface DeletedRecord {
  id: string;
  kind: DeletedKind;
  label: string;
  record_id: string;
  deleted_at: string;
  deleted_by: string | null;
  /** Rows per table that went with the record; `links` counts the links it emptied. */
  counts: Record<string, number>;
}

export const safetyOperations = {
  getStartupState: () => call<StartupState>("getStartupState"),
  getUpgradeProgress: () => call<UpgradeProgress>("getUpgradeProgress"),
  startEmptyDatabase: () => call<null>("startEmptyDatabase"),
  listBackups: () => call<BackupEntry[]>("listBackups"),
  createBackup: () => call<BackupEntry>("createBackup"),
  restoreBackup: (name: string) => call<null>("restoreBackup", { name }),
  exportArchive: () => call<ExportResult>("exportArchive"),
  readExport: (name: string, offset: number) => call<ExportChunk>("readExport", { name, offset }),
  beginImportUpload: () => call<{ uploadId: string }>("beginImportUpload"),
  appendImportUpload: (uploadId: string, data: string) =>
    call<{ size: number }>("appendImportUpload", { uploadId, data }),
  importUpload: (uploadId: string) => call<{ kind: string }>("importUpload", { uploadId }),
  listDeletedRecords: (farmId: string) => call<DeletedRecord[]>("listDeletedRecords", { farmId }),
  restoreDeletedRecord: (entryId: string) =>
    call<{ kind: DeletedKind; record_id: string }>("restoreDeletedRecord", { entryId }),
};
