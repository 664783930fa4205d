import { Spinner } from "@/shell/components/spinner";
import type { UpgradeProgress } from "@/lib/db";

const count = new Intl.NumberFormat("en-US");

/** The start screen while a file of an older version is brought up to this version's records. */
export function UpgradeProgressView({ progress }: { progress: UpgradeProgress }) {
  const known = progress.total > 0;
  const text = known
    ? `Updating your records to this version… ${count.format(progress.done)} of ${count.format(progress.total)} ${progress.unit}`
    : "Updating your records to this version…";
  return (
    <main className="flex min-h-svh items-center justify-center bg-background p-4 text-foreground">
      <div className="flex w-full max-w-md flex-col items-center gap-4 text-center">
        <Spinner className="size-8 text-primary" />
        <p role="status" className="text-sm">
          {text}
        </p>
        {known && (
          <div
            role="progressbar"
            aria-label="Updating your records"
            aria-valuemin={0}
            aria-valuemax={progress.total}
            aria-valuenow={progress.done}
            className="h-2 w-full overflow-hidden rounded-full bg-muted"
          >
            <div
              className="h-full bg-primary transition-[width]"
              style={{ width: `${Math.min(100, (progress.done / progress.total) * 100)}%` }}
            />
          </div>
        )}
        <p className="text-xs text-muted-foreground">
          This happens once, after an update. Please keep Ploverly open.
        </p>
      </div>
    </main>
  );
}
