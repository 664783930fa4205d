import { DatabaseBackup, FilePlus2, FolderX, TriangleAlert, Upload } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { formatBackupTime, uploadAndImport } from "@/lib/data-transfer";
import { db, type BackupEntry, type StartupState } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardDescription, CardHeader } from "@/shell/components/card";
import { Spinner } from "@/shell/components/spinner";

type Choice = "restore" | "import" | "empty";

/**
 * Shown instead of the application when the database file could not be used at start. The file
 * was set aside untouched; each way forward is the person's own explicit choice.
 */
export function RecoveryScreen({ state }: { state: StartupState }) {
  if (state.mode === "upgradeFailed") {
    return (
      <RecoveryFrame
        icon={<TriangleAlert aria-hidden="true" className="size-6 text-destructive" />}
        title="Your records could not be updated to this version"
        description={state.message ?? ""}
      >
        <Button onClick={() => window.location.reload()}>Try again</Button>
      </RecoveryFrame>
    );
  }
  if (state.mode === "readOnly") {
    return (
      <RecoveryFrame
        icon={<FolderX aria-hidden="true" className="size-6 text-destructive" />}
        title="Ploverly cannot save your records"
        description={state.message ?? ""}
      >
        <Button onClick={() => window.location.reload()}>Try again</Button>
      </RecoveryFrame>
    );
  }
  return <RecoveryChoices state={state} />;
}

function RecoveryChoices({ state }: { state: StartupState }) {
  const [backups, setBackups] = useState<BackupEntry[] | null>(null);
  const [confirming, setConfirming] = useState<Choice | null>(null);
  const [busy, setBusy] = useState("");
  const [error, setError] = useState("");
  const fileInput = useRef<HTMLInputElement>(null);
  const newest = backups?.[0];

  useEffect(() => {
    db.listBackups()
      .then(setBackups)
      .catch((failure: unknown) => {
        console.error("Error loading backups:", failure);
        setBackups([]);
      });
  }, []);

  const act = async (label: string, action: () => Promise<unknown>) => {
    setConfirming(null);
    setError("");
    setBusy(label);
    try {
      await action();
      window.location.reload();
    } catch (failure) {
      console.error("Error recovering:", failure);
      setError(failureText(failure));
      setBusy("");
    }
  };

  return (
    <RecoveryFrame
      icon={
        <TriangleAlert aria-hidden="true" className="size-6 text-amber-600 dark:text-amber-400" />
      }
      title="Your database could not be opened"
      description={`Ploverly set the file aside unchanged as "${state.damagedFile ?? ""}" in its data folder (${state.reason ?? "unknown problem"}). Nothing was deleted. Choose how to continue.`}
    >
      <div className="flex flex-col gap-3">
        <Option
          icon={<DatabaseBackup aria-hidden="true" />}
          title="Restore the newest backup"
          text={
            backups === null
              ? "Looking for backups..."
              : newest
                ? `Verified backup of ${formatBackupTime(newest.createdAt)}.`
                : "No backups are available."
          }
          action={
            confirming === "restore" && newest ? (
              <ConfirmButtons
                label="Restore this backup"
                onConfirm={() =>
                  void act("Restoring the backup...", () => db.restoreBackup(newest.name))
                }
                onCancel={() => setConfirming(null)}
              />
            ) : (
              <Button disabled={!newest || busy !== ""} onClick={() => setConfirming("restore")}>
                Restore backup
              </Button>
            )
          }
        />
        <Option
          icon={<Upload aria-hidden="true" />}
          title="Import an export"
          text="Bring back your records from an export file (.zip) or a backup file (.db)."
          action={
            <Button
              variant="outline"
              disabled={busy !== ""}
              onClick={() => fileInput.current?.click()}
            >
              Import…
            </Button>
          }
        />
        <Option
          icon={<FilePlus2 aria-hidden="true" />}
          title="Start with an empty database"
          text="Begin again with no records. The set-aside file stays in the data folder."
          action={
            confirming === "empty" ? (
              <ConfirmButtons
                label="Start empty"
                onConfirm={() => void act("Starting...", () => db.startEmptyDatabase())}
                onCancel={() => setConfirming(null)}
              />
            ) : (
              <Button
                variant="outline"
                disabled={busy !== ""}
                onClick={() => setConfirming("empty")}
              >
                Start empty
              </Button>
            )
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
            if (file) {
              void act("Importing...", () =>
                uploadAndImport(file, (fraction) =>
                  setBusy(
                    fraction < 1
                      ? `Uploading... ${Math.round(fraction * 100)}%`
                      : "Checking and importing...",
                  ),
                ),
              );
            }
          }}
        />
        {busy && (
          <p role="status" className="flex items-center gap-2 text-sm">
            <Spinner className="size-4" />
            {busy}
          </p>
        )}
        {error && (
          <p role="alert" className="text-sm text-destructive">
            {error}
          </p>
        )}
      </div>
    </RecoveryFrame>
  );
}

function RecoveryFrame({
  icon,
  title,
  description,
  children,
}: {
  icon: ReactNode;
  title: string;
  description: string;
  children: ReactNode;
}) {
  return (
    <main className="flex min-h-svh items-center justify-center bg-background p-4 text-foreground">
      <Card className="w-full max-w-xl">
        <CardHeader>
          <div className="flex items-center gap-3">
            {icon}
            <h1 className="leading-none font-semibold">{title}</h1>
          </div>
          <CardDescription>{description}</CardDescription>
        </CardHeader>
        <CardContent>{children}</CardContent>
      </Card>
    </main>
  );
}

function Option({
  icon,
  title,
  text,
  action,
}: {
  icon: ReactNode;
  title: string;
  text: string;
  action: ReactNode;
}) {
  return (
    <section
      aria-label={title}
      className="flex flex-wrap items-center justify-between gap-3 rounded-md border p-3"
    >
      <div className="flex min-w-0 items-start gap-3">
        <span className="mt-0.5 text-muted-foreground [&_svg]:size-5">{icon}</span>
        <div className="min-w-0">
          <h2 className="text-sm font-medium">{title}</h2>
          <p className="text-sm text-muted-foreground">{text}</p>
        </div>
      </div>
      {action}
    </section>
  );
}

function ConfirmButtons({
  label,
  onConfirm,
  onCancel,
}: {
  label: string;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  return (
    <div className="flex gap-2">
      <Button variant="outline" onClick={onCancel}>
        Cancel
      </Button>
      <Button onClick={onConfirm}>{label}</Button>
    </div>
  );
}
