import { Allowed } from "@/shell/components/allowed";
import { yieldPerArea } from "@/lib/units";
import { Plus, Settings } from "lucide-react";
import type { CropCycle, CropType } from "@/lib/db";
import { Badge } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/shell/components/card";
import { EditCropTypeDialog } from "./edit-crop-type-dialog";
import { StartCycleDialog } from "./start-cycle-dialog";
import { pluralise } from "@/lib/plural";

export function CropTypeCards({
  cropTypes,
  farmId,
  onUpdated,
  onStarted,
}: {
  cropTypes: CropType[];
  farmId: string;
  onUpdated: (cropType: CropType) => void;
  onStarted: (cycle: CropCycle) => void;
}) {
  return (
    <section aria-labelledby="crop-types-heading" className="flex flex-col gap-3">
      <div className="flex flex-wrap items-baseline gap-2">
        <h2 id="crop-types-heading" className="text-lg font-semibold">
          Crop Types
        </h2>
        <span className="text-sm text-muted-foreground">
          {pluralise(cropTypes.length, "template")} available
        </span>
      </div>
      <div className="grid grid-cols-1 gap-4 @xl:grid-cols-2 @4xl:grid-cols-3">
        {/* By name, so the cards keep their places between visits. */}
        {[...cropTypes]
          .sort((a, b) => a.name.localeCompare(b.name) || a.id.localeCompare(b.id))
          .map((cropType) => (
            <Card key={cropType.id} role="group" aria-label={cropType.name} className="gap-3 py-4">
              <CardHeader className="px-4">
                <div className="flex items-start justify-between gap-2">
                  <div className="min-w-0">
                    <CardTitle className="truncate" title={cropType.name}>
                      {cropType.name}
                    </CardTitle>
                    <p className="mt-1 truncate text-sm text-muted-foreground">
                      {cropType.variety || "No variety"}
                    </p>
                  </div>
                  <div className="flex shrink-0 items-center gap-1">
                    {cropType.category && <Badge variant="outline">{cropType.category}</Badge>}
                    <Allowed right="manage">
                      <EditCropTypeDialog
                        cropTypeId={cropType.id}
                        onUpdated={onUpdated}
                        trigger={
                          <Button
                            variant="ghost"
                            size="icon"
                            className="size-8"
                            aria-label={`Edit ${cropType.name}`}
                            title="Edit crop type"
                          >
                            <Settings />
                          </Button>
                        }
                      />
                    </Allowed>
                  </div>
                </div>
              </CardHeader>
              <CardContent className="flex flex-col gap-3 px-4 text-sm">
                <dl className="grid grid-cols-[auto_1fr] gap-x-2 gap-y-1">
                  <dt className="text-muted-foreground">Growing Days:</dt>
                  <dd>{cropType.typical_growing_days ?? "Not set"}</dd>
                  <dt className="text-muted-foreground">Expected Yield:</dt>
                  <dd>
                    {cropType.typical_yield_per_unit
                      ? yieldPerArea(
                          cropType.typical_yield_per_unit,
                          cropType.yield_unit,
                          cropType.area_unit,
                        )
                      : "Not set"}
                  </dd>
                </dl>
                <Allowed right="manage">
                  <StartCycleDialog
                    cropType={cropType}
                    farmId={farmId}
                    onStarted={onStarted}
                    trigger={
                      <Button variant="outline" size="sm" className="w-full">
                        <Plus aria-hidden="true" />
                        Start New Cycle
                      </Button>
                    }
                  />
                </Allowed>
              </CardContent>
            </Card>
          ))}
      </div>
    </section>
  );
}
