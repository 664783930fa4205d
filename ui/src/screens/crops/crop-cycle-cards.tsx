import { Allowed } from "@/shell/components/allowed";
import { Eye, MoreVertical, Pencil, Trash2 } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import type { CropCycle } from "@/lib/db";
import { formatDisplayDate } from "@/lib/format";
import { Badge, toneClasses } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { WindowedGrid } from "@/shell/components/windowed-grid";
import { Card, CardContent, CardHeader, CardTitle } from "@/shell/components/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/shell/components/dropdown-menu";
import { daysToGo } from "./crop-logic";
import { CARD_STATUS_TONES, STAGE_FILTERS, labelOf } from "./crop-options";
import { CycleActionDialogs, useUnprocessedCycles, type ActionTarget } from "./cycle-actions";
import { DeleteCropDialog } from "./delete-crop-dialog";
import { EditCropDialog } from "./edit-crop-dialog";
import { RecordButtons, type CycleAction } from "./record-buttons";
import { pluralise } from "@/lib/plural";

const yieldFormat = new Intl.NumberFormat("en-US");
// Years of cycles: only the cards near the visible part of the page are drawn. The columns
// follow the screen's container breakpoint (@3xl).
const columnsFor = (width: number) => (width >= 768 ? 2 : 1);

export function CropCycleCards({
  cycles,
  farmId,
  onUpdated,
  onDeleted,
}: {
  cycles: CropCycle[];
  farmId: string;
  onUpdated: (cycle: CropCycle) => void;
  onDeleted: (id: string) => void;
}) {
  const unprocessed = useUnprocessedCycles(cycles);
  const [target, setTarget] = useState<ActionTarget | null>(null);
  return (
    <>
      <WindowedGrid
        items={cycles}
        getKey={(cycle) => cycle.id}
        columnsFor={columnsFor}
        estimateRowHeight={320}
        aria-label="Crop cycles"
        renderItem={(cycle) => (
          <CycleCard
            cycle={cycle}
            farmId={farmId}
            unprocessed={unprocessed.ids.has(cycle.id)}
            onUpdated={onUpdated}
            onDeleted={onDeleted}
            onAction={(_cycle, action) => setTarget({ cycleId: cycle.id, action })}
          />
        )}
      />
      <CycleActionDialogs
        cycles={cycles}
        target={target}
        onClose={() => setTarget(null)}
        onHarvested={onUpdated}
        onProcessed={unprocessed.markProcessed}
      />
    </>
  );
}

function CycleCard({
  cycle,
  farmId,
  unprocessed,
  onUpdated,
  onDeleted,
  onAction,
}: {
  cycle: CropCycle;
  farmId: string;
  unprocessed: boolean;
  onUpdated: (cycle: CropCycle) => void;
  onDeleted: (id: string) => void;
  onAction: (cycle: CropCycle, action: CycleAction) => void;
}) {
  const navigate = useNavigate();
  const [editing, setEditing] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const toGo = daysToGo(cycle.expected_harvest_date);
  const stage = cycle.growth_stage;

  return (
    <Card role="group" aria-label={cycle.name ?? "Crop Cycle"} className="@container gap-4">
      <CardHeader>
        <div className="flex items-start justify-between gap-2">
          <div className="min-w-0 flex-1">
            <CardTitle className="truncate text-lg" title={cycle.name ?? undefined}>
              {cycle.name}
            </CardTitle>
            <div className="mt-1 flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
              {cycle.variety && <span className="truncate">{cycle.variety}</span>}
              <Badge
                variant="outline"
                className={toneClasses[CARD_STATUS_TONES[cycle.status] ?? "grey"]}
              >
                {cycle.status}
              </Badge>
              {stage && <Badge variant="outline">Stage: {labelOf(STAGE_FILTERS, stage)}</Badge>}
            </div>
          </div>
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="ghost" size="icon" aria-label={`More actions for ${cycle.name}`}>
                <MoreVertical />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              <DropdownMenuItem onClick={() => navigate(`/farms/${farmId}/crops/${cycle.id}`)}>
                <Eye />
                View Details
              </DropdownMenuItem>
              <Allowed right="manage">
                <DropdownMenuItem onClick={() => setEditing(true)}>
                  <Pencil />
                  Edit Crop
                </DropdownMenuItem>
                <DropdownMenuItem variant="destructive" onClick={() => setDeleting(true)}>
                  <Trash2 className="text-destructive" />
                  Remove Crop
                </DropdownMenuItem>
              </Allowed>
            </DropdownMenuContent>
          </DropdownMenu>
        </div>
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        <Figure label="Area Planted">
          {cycle.area_planted ?? "Not specified"} {cycle.area_unit}
        </Figure>
        <div className="grid grid-cols-2 gap-3">
          <Figure label="Planted">
            {cycle.planting_date ? formatDisplayDate(cycle.planting_date) : "Not set"}
          </Figure>
          <Figure label="Expected Harvest">
            {cycle.expected_harvest_date
              ? formatDisplayDate(cycle.expected_harvest_date)
              : "Not set"}
            {toGo > 0 && (
              <span className="block text-xs text-muted-foreground">
                {pluralise(toGo, "day")} to go
              </span>
            )}
          </Figure>
        </div>
        <Figure label="Expected Yield">
          {cycle.yield_expected != null ? yieldFormat.format(cycle.yield_expected) : "Not set"}{" "}
          {cycle.yield_unit}
        </Figure>
        <Figure label="Notes">
          <span className="line-clamp-3 break-words text-muted-foreground">{cycle.notes}</span>
        </Figure>
        <RecordButtons
          cycle={cycle}
          unprocessed={unprocessed}
          onAction={(action) => onAction(cycle, action)}
        />
      </CardContent>
      <EditCropDialog
        cycle={cycle}
        onUpdated={onUpdated}
        open={editing}
        onOpenChange={setEditing}
      />
      <DeleteCropDialog
        cycle={cycle}
        onDeleted={onDeleted}
        open={deleting}
        onOpenChange={setDeleting}
      />
    </Card>
  );
}

function Figure({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="min-w-0">
      <p className="text-xs font-medium text-muted-foreground">{label}</p>
      <div>{children}</div>
    </div>
  );
}
