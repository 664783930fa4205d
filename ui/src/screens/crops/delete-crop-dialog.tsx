import { TriangleAlert } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { db, type CropCycle, type CropCycleLinks } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { parseCalendarDate } from "@/lib/dates";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DialogTrigger,
} from "@/shell/components/dialog";
import { Spinner } from "@/shell/components/spinner";
import { formatDisplayDate, formatQuantity } from "@/lib/format";
import { toastDeleted } from "@/shell/deleted-toast";
import { displayName } from "./crop-logic";

const capitalised = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

const counted = (count: number, one: string, many: string) =>
  `${count.toLocaleString()} ${count === 1 ? one : many}`;

export function DeleteCropDialog({
  cycle,
  onDeleted,
  trigger,
  open: openProp,
  onOpenChange,
}: {
  cycle: CropCycle;
  onDeleted: (id: string) => void;
  trigger?: ReactNode;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}) {
  const [ownOpen, setOwnOpen] = useState(false);
  const open = openProp ?? ownOpen;
  const setOpen = onOpenChange ?? setOwnOpen;
  const [deleting, setDeleting] = useState(false);
  const [links, setLinks] = useState<CropCycleLinks | null>(null);
  const [linksError, setLinksError] = useState<string | null>(null);
  const navigate = useNavigate();

  // The confirmation names what goes and what stays, counted on the host when it opens.
  useEffect(() => {
    if (!open) return;
    let current = true;
    setLinks(null);
    setLinksError(null);
    db.countCropCycleLinks(cycle.id).then(
      (counts) => current && setLinks(counts),
      (error: unknown) => current && setLinksError(failureText(error)),
    );
    return () => {
      current = false;
    };
  }, [open, cycle.id]);

  const confirm = async () => {
    setDeleting(true);
    try {
      const deleted = await db.deleteCropCycle(cycle.id);
      toastDeleted("Crop deleted successfully!", deleted, {
        description: `Deleted. ${cycle.name} has been removed from your farm.`,
        // Back with its records and batches: show it whole.
        onRestored: () => navigate(`/farms/${cycle.farm_id}/crops/${cycle.id}`),
      });
      setOpen(false);
      onDeleted(cycle.id);
    } catch (error) {
      console.error("Error deleting crop:", error);
      toast.error("Failed to delete crop", { description: failureText(error) });
    } finally {
      setDeleting(false);
    }
  };

  const planted = parseCalendarDate(cycle.planting_date);
  return (
    <Dialog open={open} onOpenChange={(next) => !deleting && setOpen(next)}>
      {(trigger !== undefined || openProp === undefined) && (
        <DialogTrigger asChild>
          {trigger ?? <Button variant="destructive">Delete Crop</Button>}
        </DialogTrigger>
      )}
      <DialogContent role="alertdialog">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <TriangleAlert className="size-5 text-destructive" aria-hidden="true" />
            Delete Crop
          </DialogTitle>
          <DialogDescription>
            Delete the crop cycle "{displayName(cycle)}"? Settings → Recently deleted keeps it for
            30 days.
          </DialogDescription>
        </DialogHeader>
        <div className="grid gap-1 rounded-lg border bg-muted/40 p-3 text-sm">
          <p className="font-medium">Crop Details</p>
          <dl className="grid grid-cols-[auto_1fr] gap-x-2 gap-y-0.5">
            <dt className="text-muted-foreground">Name:</dt>
            <dd className="min-w-0 break-words">{cycle.name}</dd>
            {cycle.variety && (
              <>
                <dt className="text-muted-foreground">Variety:</dt>
                <dd>{cycle.variety}</dd>
              </>
            )}
            <dt className="text-muted-foreground">Status:</dt>
            <dd>{capitalised(cycle.status)}</dd>
            {cycle.area_planted ? (
              <>
                <dt className="text-muted-foreground">Area:</dt>
                <dd>{formatQuantity(cycle.area_planted, cycle.area_unit)}</dd>
              </>
            ) : null}
            {planted && (
              <>
                <dt className="text-muted-foreground">Planted:</dt>
                <dd>{formatDisplayDate(planted)}</dd>
              </>
            )}
          </dl>
        </div>
        <div className="grid gap-1 rounded-lg border border-red-200 bg-red-50 p-3 text-sm text-red-800 dark:border-red-900/60 dark:bg-red-950/40 dark:text-red-300">
          <p className="font-medium">Warning</p>
          <p>This deletes the crop and all associated data including:</p>
          <ul className="list-disc pl-5" aria-label="Deleted with the crop">
            <li>Crop planting and harvest information</li>
            <li>Yield data and expectations</li>
            {links ? (
              <>
                <li>{counted(links.records, "crop record", "crop records")}</li>
                <li>
                  {counted(links.batches, "harvest batch", "harvest batches")}
                  {links.repackaging > 0 &&
                    ` with ${counted(links.repackaging, "repackaging run", "repackaging runs")}`}
                </li>
                {links.processing > 0 && (
                  <li>{counted(links.processing, "processing run", "processing runs")}</li>
                )}
              </>
            ) : (
              <li>All harvest records</li>
            )}
            <li>Notes and observations</li>
          </ul>
        </div>
        {links && (links.sales > 0 || links.stock > 0) && (
          <div
            role="note"
            aria-label="Kept after the delete"
            className="grid gap-1 rounded-lg border bg-muted/40 p-3 text-sm"
          >
            <p className="font-medium">Kept</p>
            <ul className="list-disc pl-5">
              {links.sales > 0 && <li>{counted(links.sales, "sale", "sales")}</li>}
              {links.stock > 0 && <li>{counted(links.stock, "stock item", "stock items")}</li>}
            </ul>
            <p className="text-muted-foreground">
              They stay with their movements and amounts; only their link to this crop is removed.
            </p>
          </div>
        )}
        {linksError && (
          <p role="alert" className="text-sm text-destructive">
            Could not count what the delete affects: {linksError}
          </p>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => setOpen(false)} disabled={deleting}>
            Cancel
          </Button>
          <Button variant="destructive" onClick={confirm} disabled={deleting}>
            {deleting ? (
              <>
                <Spinner />
                Deleting...
              </>
            ) : (
              "Delete Crop"
            )}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
