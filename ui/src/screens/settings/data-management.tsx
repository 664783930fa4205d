import { DatabaseBackup, Download, RotateCcw, ShieldCheck, Upload } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { toast } from "sonner";
import {
  downloadExport,
  formatBackupTime,
  formatBytes,
  uploadAndImport,
} from "@/lib/data-transfer";
import { db, type BackupEntry } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import { Spinner } from "@/shell/components/spinner";
import { ReplaceDataDialog } from "./replace-data-dialog";

type Busy = { label: string; fraction?: number } | null;
type Pending = { kind: "restore"; backup: BackupEntry } | { kind: "import"; file: File } | null;

// After a replace the stores hold rows of the old file; a fresh start reads the new one.
const RELOAD_DELAY_MS = 1200;

/** Export, import and the verified backups of the Data & Privacy tab. */
export function DataManagement() {
  const [busy, setBusy] = useState<Busy>(null);
  const [backups, setBackups] = useState<BackupEntry[] | null>(null);
  const [loadError, setLoadError] = useState("");
  const [pending, setPending] = useState<Pending>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  const loadBackups = useCallback(async () => {
    try {
      setBackups(await db.listBackups());
      setLoadError("");
    } catch (error) {
      console.error("Error loading backups:", error);
      setLoadError(failureText(error));
    }
  }, []);

  useEffect(() => {
    void loadBackups();
  }, [loadBackups]);

  const run = async (label: string, action: () => Promise<void>) => {
    setBusy({ label });
    try {
      await action();
    } finally {
      setBusy(null);
    }
  };

  const exportData = () =>
    run("Preparing export...", async () => {
      try {
        const result = await downloadExport((fraction) =>
          setBusy({ label: "Downloading export...", fraction }),
        );
        toast.success("Export created successfully", {
          description: `${result.name} is in your downloads; a copy stays in ${result.folder}.`,
        });
      } catch (error) {
        console.error("Error exporting data:", error);
        toast.error("Failed to export data", { description: failureText(error) });
      }
    });

  const backUpNow = () =>
    run("Backing up...", async () => {
      try {
        await db.createBackup();
        toast.success("Backup created successfully");
        await loadBackups();
      } catch (error) {
        console.error("Error creating backup:", error);
        toast.error("Failed to create backup", { description: failureText(error) });
      }
    });

  const replace = (choice: NonNullable<Pending>) =>
    run(choice.kind === "import" ? "Uploading..." : "Restoring...", async () => {
      try {
        if (choice.kind === "import") {
          await uploadAndImport(choice.file, (fraction) =>
            setBusy(
              fraction < 1
                ? { label: "Uploading...", fraction }
                : { label: "Checking and importing..." },
            ),
          );
          toast.success("Data imported successfully", { description: "Reloading..." });
        } else {
          await db.restoreBackup(choice.backup.name);
          toast.success("Backup restored successfully", { description: "Reloading..." });
        }
        window.setTimeout(() => window.location.reload(), RELOAD_DELAY_MS);
      } catch (error) {
        console.error("Error replacing data:", error);
        toast.error(
          choice.kind === "import" ? "Failed to import data" : "Failed to restore backup",
          { description: `${failureText(error)} Nothing was changed.` },
        );
        await loadBackups();
      }
    });

  const confirm = () => {
    const choice = pending;
    setPending(null);
    if (choice) void replace(choice);
  };

  return (
    <div className="flex flex-col gap-4">
      <h4 className="font-medium">Data Management</h4>
      <DataAction
        title="Export Data"
        text="Download all your farm data. Sign-in sessions are left out, and the CSV and JSON files hold no password hashes."
        button={
          <Button variant="outline" disabled={busy !== null} onClick={() => void exportData()}>
            <Download aria-hidden="true" />
            Export
          </Button>
        }
      />
      <DataAction
        title="Import Data"
        text="Import data from a backup file"
        button={
          <Button
            variant="outline"
            disabled={busy !== null}
            onClick={() => fileInput.current?.click()}
          >
            <Upload aria-hidden="true" />
            Import
          </Button>
        }
      />
      <input
        ref={fileInput}
        type="file"
        accept=".zip,.db"
        aria-label="File to import"
        className="hidden"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = "";
          if (file) setPending({ kind: "import", file });
        }}
      />

      {busy && <BusyBar busy={busy} />}

      <div className="flex flex-wrap items-center justify-between gap-3 pt-2">
        <div className="min-w-0">
          <p className="text-sm font-medium">Backups</p>
          <p className="text-sm text-muted-foreground">
            Checked copies, made automatically every day when something changed.
          </p>
        </div>
        <Button variant="outline" disabled={busy !== null} onClick={() => void backUpNow()}>
          <DatabaseBackup aria-hidden="true" />
          Back up now
        </Button>
      </div>
      <BackupList
        backups={backups}
        loadError={loadError}
        disabled={busy !== null}
        onRetry={() => void loadBackups()}
        onRestore={(backup) => setPending({ kind: "restore", backup })}
      />

      <ReplaceDataDialog
        isOpen={pending !== null}
        title={pending?.kind === "import" ? "Import Data" : "Restore Backup"}
        source={
          pending?.kind === "import"
            ? pending.file.name
            : pending
              ? `the backup of ${formatBackupTime(pending.backup.createdAt)}`
              : ""
        }
        confirmLabel={pending?.kind === "import" ? "Import and replace" : "Restore and replace"}
        onConfirm={confirm}
        onDismiss={() => setPending(null)}
      />
    </div>
  );
}

function BusyBar({ busy }: { busy: NonNullable<Busy> }) {
  return (
    <div role="status" aria-live="polite" className="flex flex-col gap-2 rounded-md border p-3">
      <div className="flex items-center gap-2 text-sm">
        <Spinner className="size-4" />
        {busy.label}
        {busy.fraction !== undefined && ` ${Math.round(busy.fraction * 100)}%`}
      </div>
      {busy.fraction !== undefined && (
        <progress
          className="h-2 w-full accent-primary"
          value={busy.fraction}
          max={1}
          aria-label={busy.label}
        />
      )}
    </div>
  );
}

function BackupList({
  backups,
  loadError,
  disabled,
  onRetry,
  onRestore,
}: {
  backups: BackupEntry[] | null;
  loadError: string;
  disabled: boolean;
  onRetry: () => void;
  onRestore: (backup: BackupEntry) => void;
}) {
  if (loadError) {
    return (
      <div className="flex items-center justify-between gap-3 text-sm text-destructive">
        <span>Failed to load backups: {loadError}</span>
        <Button variant="outline" size="sm" onClick={onRetry}>
          Try again
        </Button>
      </div>
    );
  }
  if (backups === null) return <p className="text-sm text-muted-foreground">Loading backups...</p>;
  if (backups.length === 0) {
    return <p className="text-sm text-muted-foreground">No backups yet.</p>;
  }
  return (
    <ul aria-label="Backups" className="flex flex-col divide-y rounded-md border">
      {backups.map((backup) => (
        <li key={backup.name} className="flex flex-wrap items-center justify-between gap-3 p-3">
          <div className="min-w-0 text-sm">
            <p className="font-medium">
              {formatBackupTime(backup.createdAt)}
              {backup.beforeRestore && (
                <span className="font-normal text-muted-foreground"> · before restore</span>
              )}
            </p>
            <p className="flex items-center gap-1 text-muted-foreground">
              {formatBytes(backup.size)}
              {backup.verified && (
                <>
                  {" · "}
                  <ShieldCheck
                    aria-hidden="true"
                    className="size-4 text-green-600 dark:text-green-400"
                  />
                  Verified
                </>
              )}
            </p>
          </div>
          <Button
            variant="outline"
            size="sm"
            disabled={disabled}
            aria-label={`Restore the backup of ${formatBackupTime(backup.createdAt)}`}
            onClick={() => onRestore(backup)}
          >
            <RotateCcw aria-hidden="true" />
            Restore…
          </Button>
        </li>
      ))}
    </ul>
  );
}

function DataAction({ title, text, button }: { title: string; text: string; button: ReactNode }) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-3">
      <div className="min-w-0">
        <p className="text-sm font-medium">{title}</p>
        <p className="text-sm text-muted-foreground">{text}</p>
      </div>
      {button}
    </div>
  );
}
