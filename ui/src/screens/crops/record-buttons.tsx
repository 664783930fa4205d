import { Allowed } from "@/shell/components/allowed";
import type { CropCycle } from "@/lib/db";
import { Button } from "@/shell/components/button";
import { DAILY_RECORDS, type Option } from "./crop-options";

/** A record type, "harvest" or "process": what a cycle card's buttons ask for. */
export type CycleAction = string;

const STATUS_SECTIONS: Record<string, { title: string; actions: Option[] }> = {
  ready: {
    title: "Harvest Ready",
    actions: [
      { value: "harvest", label: "Harvest" },
      { value: "quality", label: "Quality" },
    ],
  },
  growing: {
    title: "Growing Phase",
    actions: [
      { value: "fertilize", label: "Fertilize" },
      { value: "measure", label: "Measure" },
    ],
  },
  planted: {
    title: "Early Stage",
    actions: [
      { value: "planting", label: "Planting" },
      { value: "germination", label: "Germination" },
      { value: "fertilize", label: "Fertilize" },
    ],
  },
  planned: { title: "Before Planting", actions: [{ value: "planting", label: "Planting" }] },
};

/** The record buttons a cycle offers in its status. */
export function RecordButtons({
  cycle,
  unprocessed = false,
  onAction,
}: {
  cycle: CropCycle;
  unprocessed?: boolean;
  onAction: (action: CycleAction) => void;
}) {
  const section = STATUS_SECTIONS[cycle.status];
  return (
    <Allowed right="fieldWork">
      <div className="flex flex-col gap-3 border-t pt-3">
        <ButtonGroup title="Daily/Weekly Records" actions={DAILY_RECORDS} onAction={onAction} />
        {section && (
          <ButtonGroup title={section.title} actions={section.actions} onAction={onAction} />
        )}
        {cycle.status === "harvested" && unprocessed && (
          <Allowed right="manage">
            <div className="flex flex-col gap-2">
              <p className="text-xs font-medium text-muted-foreground">Needs Processing</p>
              <Button
                size="sm"
                className="bg-orange-600 text-white hover:bg-orange-700"
                onClick={() => onAction("process")}
              >
                Process Harvest
              </Button>
            </div>
          </Allowed>
        )}
      </div>
    </Allowed>
  );
}

function ButtonGroup({
  title,
  actions,
  onAction,
}: {
  title: string;
  actions: Option[];
  onAction: (action: CycleAction) => void;
}) {
  return (
    <div role="group" aria-label={title} className="flex flex-col gap-2">
      <p className="text-xs font-medium text-muted-foreground">{title}</p>
      <div className="grid grid-cols-[repeat(auto-fill,minmax(8rem,1fr))] gap-2">
        {actions.map((action) => (
          <Button
            key={action.value}
            variant="outline"
            size="sm"
            className="justify-start"
            onClick={() => onAction(action.value)}
          >
            {action.label}
          </Button>
        ))}
      </div>
    </div>
  );
}
