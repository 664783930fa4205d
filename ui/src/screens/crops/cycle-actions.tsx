import { useEffect, useRef, useState } from "react";
import { db, type CropCycle } from "@/lib/db";
import { CropRecordDialog } from "./crop-record-dialog";
import { HarvestCropDialog } from "./harvest-crop-dialog";
import { harvestFromCycle, ProcessHarvestDialog } from "./process-harvest-dialog";
import type { CycleAction } from "./record-buttons";

export interface ActionTarget {
  cycleId: string;
  action: CycleAction;
}

const keyOf = (target: ActionTarget) => `${target.cycleId}:${target.action}`;

/**
 * The dialogs behind the record buttons of the given cycles. A dialog stays mounted once opened,
 * so what was typed survives closing it; only the target's dialog is open.
 */
export function CycleActionDialogs({
  cycles,
  target,
  onClose,
  onHarvested,
  onProcessed,
  onRecorded,
}: {
  cycles: CropCycle[];
  target: ActionTarget | null;
  onClose: () => void;
  onHarvested: (cycle: CropCycle) => void;
  onProcessed: (cycleId: string) => void;
  onRecorded?: (cycleId: string) => void;
}) {
  const [opened, setOpened] = useState<ActionTarget[]>([]);
  useEffect(() => {
    if (!target) return;
    setOpened((current) =>
      current.some((entry) => keyOf(entry) === keyOf(target)) ? current : [...current, target],
    );
  }, [target]);

  const openKey = target ? keyOf(target) : null;
  return (
    <>
      {opened.map((entry) => {
        const cycle = cycles.find((candidate) => candidate.id === entry.cycleId);
        if (!cycle) return null;
        const open = keyOf(entry) === openKey;
        const onOpenChange = (next: boolean) => !next && onClose();
        if (entry.action === "harvest") {
          return (
            <HarvestCropDialog
              key={keyOf(entry)}
              cycle={cycle}
              open={open}
              onOpenChange={onOpenChange}
              onHarvested={(harvested) => {
                onHarvested(harvested);
                onProcessed(harvested.id);
              }}
            />
          );
        }
        if (entry.action === "process") {
          // Made afresh from the stored cycle each time, like the cards' "Process Harvest".
          return open ? (
            <ProcessHarvestDialog
              key={keyOf(entry)}
              open
              onOpenChange={onOpenChange}
              cycle={cycle}
              harvest={harvestFromCycle(cycle)}
              onProcessed={() => onProcessed(cycle.id)}
            />
          ) : null;
        }
        return (
          <CropRecordDialog
            key={keyOf(entry)}
            cycle={cycle}
            recordType={entry.action}
            open={open}
            onOpenChange={onOpenChange}
            onSaved={() => onRecorded?.(cycle.id)}
          />
        );
      })}
    </>
  );
}

/**
 * The harvested cycles among `cycles` with no stock linked yet: one call for the whole farm,
 * whatever the number of cards. Rechecked whenever the list changes; a failed check keeps the
 * previous set.
 */
export function useUnprocessedCycles(cycles: CropCycle[]) {
  const [ids, setIds] = useState<Set<string>>(() => new Set());
  const latest = useRef(0);
  useEffect(() => {
    const harvested = cycles.filter((cycle) => cycle.status === "harvested");
    if (harvested.length === 0) return;
    const run = ++latest.current;
    void (async () => {
      try {
        const waiting = new Set(await db.getUnprocessedHarvestCycles(harvested[0].farm_id));
        const found = new Set(harvested.filter((c) => waiting.has(c.id)).map((c) => c.id));
        if (run === latest.current) setIds(found);
      } catch (error) {
        console.error("Error checking unprocessed harvests:", error);
      }
    })();
  }, [cycles]);
  const markProcessed = (id: string) =>
    setIds((current) => {
      const next = new Set(current);
      next.delete(id);
      return next;
    });
  return { ids, markProcessed };
}
