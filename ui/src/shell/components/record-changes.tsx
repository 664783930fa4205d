// Who created and changed a record, newest first, as the host's change log holds it.
import { History } from "lucide-react";
import { useEffect, useState } from "react";
import { db, type RecordChange } from "@/lib/db";
import { messageOf } from "@/lib/errors";

const when = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });

/** "Updated by Kofi Boateng"; a change made with nobody signed in names no one. */
export function changeText(change: RecordChange): string {
  const verb = change.action.charAt(0).toUpperCase() + change.action.slice(1);
  return change.full_name ? `${verb} by ${change.full_name}` : verb;
}

export function RecordChanges({
  farmId,
  recordId,
  version,
  className,
}: {
  farmId: string;
  recordId: string;
  /** Changes when the record was saved again, so the list reloads. */
  version?: string | number;
  className?: string;
}) {
  const [changes, setChanges] = useState<RecordChange[] | null>(null);
  const [error, setError] = useState("");
  useEffect(() => {
    let current = true;
    db.getRecordChanges(farmId, recordId)
      .then((rows) => current && (setChanges(rows), setError("")))
      .catch((failure: unknown) => current && setError(messageOf(failure)));
    return () => {
      current = false;
    };
  }, [farmId, recordId, version]);

  return (
    <section aria-label="Changes" className={className}>
      <h3 className="mb-1 flex items-center gap-1.5 text-sm font-medium">
        <History aria-hidden="true" className="size-4" />
        Changes
      </h3>
      {error ? (
        <p role="alert" className="text-sm text-destructive">
          Could not load the changes: {error}
        </p>
      ) : changes === null ? null : changes.length === 0 ? (
        <p className="text-sm text-muted-foreground">No changes recorded.</p>
      ) : (
        <ul className="flex flex-col gap-0.5 text-sm">
          {changes.map((change, index) => (
            <li key={index} className="flex flex-wrap gap-x-2">
              <span>{changeText(change)}</span>
              <span className="text-muted-foreground">
                {when.format(new Date(change.changed_at))}
              </span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
