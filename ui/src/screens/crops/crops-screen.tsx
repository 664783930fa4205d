import { Allowed } from "@/shell/components/allowed";
import { AlertCircle, Building, Search, Sprout, TriangleAlert } from "lucide-react";
import { keepsCrops } from "@/lib/farm-kinds";
import { useCallback, useEffect, useMemo, useState } from "react";
import { db, type CropCycle, type CropType } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import { SearchField } from "@/shell/components/search-field";
import { Card, CardContent } from "@/shell/components/card";
import { EmptyState, NoticeCard } from "@/shell/components/empty-state";
import { useFarmStore } from "@/state/farm-store";
import { AddCropTypeDialog } from "./add-crop-type-dialog";
import { CropCycleCards } from "./crop-cycle-cards";
import { asListed, cycleStats, filterCycles, filtersActive } from "./crop-logic";
import { STAGE_FILTERS, STATUS_FILTERS } from "./crop-options";
import { CropTypeCards } from "./crop-type-cards";
import { OptionSelect } from "./option-select";
import { farmAreaUnit } from "@/lib/units";

type CycleLoad = { state: "loading" } | { state: "loaded" } | { state: "failed"; error: string };

export function CropsScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);

  if (!farm) {
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={Building}
          title="No Farm Selected"
          text="Please select a farm from the sidebar to view and manage crops."
        />
      </div>
    );
  }
  if (!keepsCrops(farm.farmType)) {
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={TriangleAlert}
          title="Not a Crop Farm"
          text={`${farm.name} is a ${farm.farmType} farm. Crop management is only available for crop and mixed farms.`}
        />
      </div>
    );
  }
  return <CropFarmScreen farmId={farm.id} farmName={farm.name} />;
}

function CropFarmScreen({ farmId, farmName }: { farmId: string; farmName: string }) {
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState("all");
  const [stage, setStage] = useState("all");
  const [cycles, setCycles] = useState<CropCycle[]>([]);
  const [cycleLoad, setCycleLoad] = useState<CycleLoad>({ state: "loading" });
  const [cropTypes, setCropTypes] = useState<CropType[]>([]);

  const loadCycles = useCallback(
    async (signal: { current: boolean }) => {
      setCycleLoad({ state: "loading" });
      try {
        const rows = await db.listCropCycles(farmId);
        if (!signal.current) return;
        setCycles(rows);
        setCycleLoad({ state: "loaded" });
      } catch (error) {
        console.error("Error loading crops:", error);
        if (signal.current) setCycleLoad({ state: "failed", error: failureText(error) });
      }
    },
    [farmId],
  );

  useEffect(() => {
    const signal = { current: true };
    void loadCycles(signal);
    db.listCropTypes(farmId)
      .then((rows) => signal.current && setCropTypes(rows))
      .catch((error: unknown) => {
        console.error("Error loading crop types:", error);
        if (signal.current) setCropTypes([]);
      });
    return () => {
      signal.current = false;
    };
  }, [farmId, loadCycles]);

  const filters = { search, status, stage };
  const shown = useMemo(
    () => filterCycles(cycles, { search, status, stage }),
    [cycles, search, status, stage],
  );
  const [areaUnit, setAreaUnit] = useState("hectares");
  useEffect(() => {
    let current = true;
    db.getOrCreateFarmSettings(farmId)
      .then((settings) => current && setAreaUnit(farmAreaUnit(settings)))
      .catch((error: unknown) => console.error("Error loading farm settings:", error));
    return () => {
      current = false;
    };
  }, [farmId]);
  const stats = useMemo(() => cycleStats(cycles, areaUnit), [cycles, areaUnit]);

  const replaceCycle = (cycle: CropCycle) =>
    setCycles((current) =>
      current.map((entry) => (entry.id === cycle.id ? asListed({ ...entry, ...cycle }) : entry)),
    );

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Crops</h1>
          <p className="break-words text-muted-foreground">Manage crops for {farmName}</p>
        </div>
        <Allowed right="manage">
          <AddCropTypeDialog
            farmId={farmId}
            areaUnit={areaUnit}
            onCreated={(cropType) => setCropTypes((current) => [...current, cropType])}
          />
        </Allowed>
      </div>

      <div className="grid grid-cols-2 gap-2 @xl:grid-cols-[1fr_10rem_10rem]">
        <SearchField
          label="Search crops"
          placeholder="Search crops..."
          value={search}
          onChange={setSearch}
          className="col-span-2 @xl:col-span-1"
        />
        <OptionSelect
          label="Status"
          placeholder="Status"
          value={status}
          onChange={setStatus}
          options={STATUS_FILTERS}
        />
        <OptionSelect
          label="Stage"
          placeholder="Stage"
          value={stage}
          onChange={setStage}
          options={STAGE_FILTERS}
        />
      </div>

      <div className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
        <Stat label="Total Crops" value={stats.total} />
        <Stat label="Growing" value={stats.growing} />
        <Stat label="Ready to Harvest" value={stats.ready} />
        <Stat label="Total Area" value={stats.totalArea} />
      </div>

      {cropTypes.length > 0 && (
        <CropTypeCards
          cropTypes={cropTypes}
          farmId={farmId}
          onUpdated={(updated) =>
            setCropTypes((current) =>
              current.map((entry) => (entry.id === updated.id ? updated : entry)),
            )
          }
          onStarted={(cycle) => setCycles((current) => [asListed(cycle), ...current])}
        />
      )}

      {cycleLoad.state === "failed" ? (
        <Card>
          <CardContent>
            <EmptyState
              icon={AlertCircle}
              title="Failed to load crop cycles"
              text={cycleLoad.error}
              action={
                <Button variant="outline" onClick={() => void loadCycles({ current: true })}>
                  Try again
                </Button>
              }
            />
          </CardContent>
        </Card>
      ) : shown.length === 0 ? (
        cycleLoad.state === "loaded" && (
          <Card>
            <CardContent>
              {filtersActive(filters) ? (
                <EmptyState
                  icon={Search}
                  title="No crop cycles found"
                  text="Try adjusting your search or filters to find crop cycles."
                />
              ) : (
                <EmptyState
                  icon={Sprout}
                  title="No crop cycles started yet"
                  text="Create crop types above and start your first growing cycle."
                />
              )}
            </CardContent>
          </Card>
        )
      ) : (
        <CropCycleCards
          cycles={shown}
          farmId={farmId}
          onUpdated={replaceCycle}
          onDeleted={(id) => setCycles((current) => current.filter((entry) => entry.id !== id))}
        />
      )}
    </div>
  );
}

function Stat({ label, value }: { label: string; value: string | number }) {
  return (
    <Card role="group" aria-label={label} className="gap-1 px-4 py-4">
      <p className="text-sm font-medium text-muted-foreground">{label}</p>
      <p className="text-2xl font-bold break-words">{value}</p>
    </Card>
  );
}
