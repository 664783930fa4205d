import { RotateCcw } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { toast } from "sonner";
import { formatBackupTime } from "@/lib/data-transfer";
import { db, type DeletedKind, type DeletedRecord } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";

const KIND_WORDS: Record<DeletedKind, string> = {
  crop_cycle: "Crop cycle",
  stock_item: "Stock item",
  animal: "Animal",
  worker: "Worker",
  task: "Task",
  equipment: "Equipment",
  expense: "Expense",
};

// Words for the rows that went with a record, singular and plural; other tables by their name.
const TABLE_WORDS: Record<string, [string, string]> = {
  crop_records: ["record", "records"],
  harvest_batches: ["harvest batch", "harvest batches"],
  repackaging: ["repackaging run", "repackaging runs"],
  processing: ["processing run", "processing runs"],
  inventory_movements: ["stock movement", "stock movements"],
  links: ["link to restore", "links to restore"],
};

export function kindWords(kind: string): string {
  return KIND_WORDS[kind as DeletedKind] ?? kind.replace(/_/g, " ");
}

/** "2 records, 1 harvest batch": what an entry holds besides the record itself. */
export function holdsWords(counts: Record<string, number>): string {
  return Object.entries(counts)
    .filter(([, count]) => count > 0)
    .map(([table, count]) => {
      const [one, many] = TABLE_WORDS[table] ?? [
        table.replace(/_/g, " "),
        table.replace(/_/g, " "),
      ];
      return `${count.toLocaleString()} ${count === 1 ? one : many}`;
    })
    .join(", ");
}

/** The selected farm's deletes of the last thirty days, newest first, each with "Restore". */
export function RecentlyDeleted({ farmId }: { farmId: string | null }) {
  const [entries, setEntries] = useState<DeletedRecord[] | null>(null);
  const [loadError, setLoadError] = useState("");
  const [restoring, setRestoring] = useState<string | null>(null);

  const load = useCallback(async () => {
    if (!farmId) return;
    try {
      setEntries(await db.listDeletedRecords(farmId));
      setLoadError("");
    } catch (error) {
      console.error("Error loading deleted records:", error);
      setLoadError(failureText(error));
    }
  }, [farmId]);

  useEffect(() => {
    setEntries(null);
    void load();
  }, [load]);

  if (!farmId) {
    return <p className="text-sm text-muted-foreground">Select a farm to see what was deleted.</p>;
  }
  if (loadError) {
    return (
      <div className="flex items-center justify-between gap-3 text-sm text-destructive">
        <span>Failed to load deleted records: {loadError}</span>
        <Button variant="outline" size="sm" onClick={() => void load()}>
          Try again
        </Button>
      </div>
    );
  }
  if (entries === null) {
    return <p className="text-sm text-muted-foreground">Loading deleted records...</p>;
  }
  if (entries.length === 0) {
    return (
      <p className="text-sm text-muted-foreground">Nothing was deleted in the last 30 days.</p>
    );
  }

  const restore = async (entry: DeletedRecord) => {
    setRestoring(entry.id);
    try {
      await db.restoreDeletedRecord(entry.id);
      toast.success(`${kindWords(entry.kind)} "${entry.label}" restored`);
      setEntries((current) => current?.filter((other) => other.id !== entry.id) ?? null);
    } catch (error) {
      console.error("Error restoring a deleted record:", error);
      toast.error("Could not restore", { description: failureText(error) });
    } finally {
      setRestoring(null);
    }
  };

  return (
    <ul aria-label="Recently deleted" className="flex flex-col divide-y rounded-md border">
      {entries.map((entry) => {
        const holds = holdsWords(entry.counts);
        return (
          <li key={entry.id} className="flex flex-wrap items-center justify-between gap-3 p-3">
            <div className="min-w-0 text-sm">
              <p className="font-medium break-words">
                <span className="font-normal text-muted-foreground">
                  {kindWords(entry.kind)} ·{" "}
                </span>
                {entry.label || "(no name)"}
              </p>
              <p className="text-muted-foreground">
                Deleted {formatBackupTime(entry.deleted_at)}
                {entry.deleted_by && ` by ${entry.deleted_by}`}
                {holds && ` · with ${holds}`}
              </p>
            </div>
            <Button
              variant="outline"
              size="sm"
              disabled={restoring !== null}
              aria-label={`Restore ${kindWords(entry.kind).toLowerCase()} "${entry.label}"`}
              onClick={() => void restore(entry)}
            >
              <RotateCcw aria-hidden="true" />
              Restore
            </Button>
          </li>
        );
      })}
    </ul>
  );
}
