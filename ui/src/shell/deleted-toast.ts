import { toast } from "sonner";
import { db, type DeletedEntryRef } from "@/lib/db";
import { failureText } from "@/lib/errors";

// Long enough to reach "Undo" after reading the toast.
const UNDO_TOAST_MS = 10000;

/**
 * The toast after a delete: its title, "Deleted." and an "Undo" that puts everything back from
 * "Recently deleted"; `onRestored` then shows it again.
 */
export function toastDeleted(
  title: string,
  deleted: DeletedEntryRef | null | undefined,
  options: { description?: string; onRestored?: () => void } = {},
) {
  const entryId = deleted?.deletedEntryId;
  toast.success(title, {
    description:
      options.description ?? "Deleted. Settings → Recently deleted keeps it for 30 days.",
    duration: entryId ? UNDO_TOAST_MS : undefined,
    action: entryId
      ? {
          label: "Undo",
          onClick: () => {
            void db.restoreDeletedRecord(entryId).then(
              () => {
                toast.success("Restored");
                options.onRestored?.();
              },
              (error: unknown) => {
                console.error("Error undoing a delete:", error);
                toast.error("Could not undo the delete", { description: failureText(error) });
              },
            );
          },
        }
      : undefined,
  });
}
