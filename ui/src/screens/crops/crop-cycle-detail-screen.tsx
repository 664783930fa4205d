import { Allowed } from "@/shell/components/allowed";
import { useFarmRight } from "@/lib/rights";
import {
  AlertCircle,
  ArrowLeft,
  Calendar,
  CalendarDays,
  Clock,
  MapPin,
  Pencil,
  Scissors,
  TrendingUp,
  Wheat,
} from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { useNavigate, useParams } from "react-router";
import { db, type CropCycle } from "@/lib/db";
import { Badge, toneClasses, type Tone } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { LoadingView } from "@/shell/components/spinner";
import { Separator } from "@/shell/components/separator";
import { useFarmStore } from "@/state/farm-store";
import { Breadcrumb } from "@/screens/farms/breadcrumb";
import { CycleMarginPanel } from "@/screens/reports/cycle-margin-card";
import { CycleBatchesCard } from "@/screens/trace/trace-links";
import { CropRecordsTable } from "./crop-records-table";
import { CycleStockCard } from "./cycle-stock-card";
import { CycleActionDialogs, type ActionTarget } from "./cycle-actions";
import { EditCropDialog } from "./edit-crop-dialog";
import { EditCropTypeDialog } from "./edit-crop-type-dialog";
import { RecordButtons } from "./record-buttons";
import { daysSince, daysUntil, thousandsFormat } from "./record-logic";
import { formatQuantity } from "@/lib/format";

const DETAIL_STATUS_TONES: Record<string, Tone> = {
  planned: "grey",
  planted: "yellow",
  growing: "green",
  ready: "blue",
  harvested: "grey",
  failed: "red",
};

/** "January 15, 2025". */
const longDate = new Intl.DateTimeFormat("en-US", {
  month: "long",
  day: "numeric",
  year: "numeric",
});
function longForm(value: string | null | undefined): string {
  if (!value) return "";
  const date = /^\d{4}-\d{2}-\d{2}$/.test(value) ? new Date(`${value}T00:00:00`) : new Date(value);
  return Number.isNaN(date.getTime()) ? value : longDate.format(date);
}

const amount = (value: number) => thousandsFormat.format(value);

export function CropCycleDetailScreen() {
  const { farmId = "", cropId = "" } = useParams();
  const navigate = useNavigate();
  const farm = useFarmStore((state) => state.selectedFarm);
  const [cycle, setCycle] = useState<CropCycle | null>(null);
  const [loading, setLoading] = useState(true);
  const [unprocessed, setUnprocessed] = useState(false);
  const [target, setTarget] = useState<ActionTarget | null>(null);
  const manage = useFarmRight("manage");
  const fieldWork = useFarmRight("fieldWork");
  // Bumped after each processed picking so its batch card appears without a reload.
  const [batchesVersion, setBatchesVersion] = useState(0);
  // Bumped after each saved record: the records table and the stock used read it at once.
  const [recordsVersion, setRecordsVersion] = useState(0);

  useEffect(() => {
    let current = true;
    setLoading(true);
    setCycle(null);
    db.getCropCycle(cropId)
      .then((row) => current && setCycle(row))
      .catch((error: unknown) => console.error("Error loading crop:", error))
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
  }, [cropId]);

  useEffect(() => {
    if (!cycle || cycle.status !== "harvested") {
      setUnprocessed(false);
      return;
    }
    let current = true;
    db.countLinkedStock(cycle.id)
      .then((count) => current && setUnprocessed(count === 0))
      .catch((error: unknown) => {
        console.error("Error checking unprocessed harvest:", error);
        if (current) setUnprocessed(false);
      });
    return () => {
      current = false;
    };
  }, [cycle]);

  if (loading) return <LoadingView text="Loading crop..." />;
  if (!cycle) {
    return (
      <div className="flex flex-col items-center justify-center gap-3 p-10 text-center">
        <AlertCircle aria-hidden="true" className="size-12 text-muted-foreground/60" />
        <h1 className="text-xl font-semibold">Crop not found</h1>
        <p className="max-w-md text-sm text-muted-foreground">
          The crop you&apos;re looking for doesn&apos;t exist or you don&apos;t have access to it.
        </p>
        <Button variant="outline" onClick={() => navigate(`/farms/${farmId}`)}>
          <ArrowLeft aria-hidden="true" />
          Back to Farm
        </Button>
      </div>
    );
  }

  const title = cycle.cycle_name || "Crop Cycle";
  const harvested = cycle.status === "harvested";
  const sincePlanting = cycle.planting_date ? daysSince(cycle.planting_date) : null;
  // A harvested crop stopped growing at its harvest: the count ends there.
  const harvestDay = harvested ? cycle.actual_harvest_date?.slice(0, 10) : null;
  const grownDays =
    cycle.planting_date && harvestDay
      ? daysSince(cycle.planting_date, new Date(`${harvestDay}T00:00:00`))
      : sincePlanting;
  const toHarvest = cycle.expected_harvest_date ? daysUntil(cycle.expected_harvest_date) : null;
  const statusBadge = (
    <Badge variant="outline" className={toneClasses[DETAIL_STATUS_TONES[cycle.status] ?? "grey"]}>
      {cycle.status}
    </Badge>
  );
  const hasDates = cycle.planting_date || cycle.expected_harvest_date || cycle.actual_harvest_date;
  const hasYield = cycle.yield_expected != null || cycle.yield_actual != null;

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <Breadcrumb
        items={[
          { label: "Dashboard", to: "/dashboard" },
          { label: "Farms", to: "/farms" },
          { label: farm?.name ?? "Farm", to: `/farms/${farmId}` },
          { label: "Crops", to: `/farms/${farmId}/crops` },
          { label: title },
        ]}
      />

      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="flex items-center gap-2 text-2xl font-bold tracking-tight">
            <Wheat aria-hidden="true" className="size-6 shrink-0 text-green-600" />
            <span className="break-words">{title}</span>
          </h1>
          <div className="mt-1">{statusBadge}</div>
        </div>
        <div className="flex flex-wrap gap-2">
          <Allowed right="manage">
            <EditCropDialog
              cycle={cycle}
              onUpdated={(updated) => setCycle(updated)}
              trigger={
                <Button variant="outline">
                  <Pencil aria-hidden="true" />
                  Edit Crop
                </Button>
              }
            />
          </Allowed>
          {fieldWork && cycle.status !== "harvested" && (
            <Button onClick={() => setTarget({ cycleId: cycle.id, action: "harvest" })}>
              <Scissors aria-hidden="true" />
              Harvest Crop
            </Button>
          )}
        </div>
      </div>

      <div className="grid grid-cols-2 gap-4 @4xl:grid-cols-4">
        <Figure icon={MapPin} label="Area Planted">
          {cycle.area_planted != null
            ? formatQuantity(cycle.area_planted, cycle.area_unit)
            : "Not set"}
        </Figure>
        <Figure
          icon={CalendarDays}
          label="Days Since Planting"
          note={
            cycle.planting_date
              ? harvestDay
                ? `Planted ${longForm(cycle.planting_date)}, harvested ${longForm(harvestDay)}`
                : `Planted ${longForm(cycle.planting_date)}`
              : "No planting date set"
          }
        >
          {grownDays ?? "N/A"}
        </Figure>
        {harvested ? (
          <Figure
            icon={Clock}
            label="Harvested"
            note={
              cycle.expected_harvest_date
                ? `Expected ${longForm(cycle.expected_harvest_date)}`
                : undefined
            }
          >
            {cycle.actual_harvest_date ? longForm(cycle.actual_harvest_date) : "Yes"}
          </Figure>
        ) : (
          <Figure
            icon={Clock}
            label="Days to Harvest"
            note={
              cycle.expected_harvest_date
                ? `Expected ${longForm(cycle.expected_harvest_date)}`
                : "No harvest date set"
            }
          >
            {toHarvest ?? "N/A"}
          </Figure>
        )}
        <Figure
          icon={TrendingUp}
          label="Expected Yield"
          note={
            cycle.yield_actual != null
              ? `Actual: ${amount(cycle.yield_actual)} ${cycle.yield_unit}`
              : undefined
          }
        >
          {cycle.yield_expected != null
            ? `${amount(cycle.yield_expected)} ${cycle.yield_unit}`
            : "Not set"}
        </Figure>
      </div>

      <Card className="@container">
        <CardHeader>
          <CardTitle>Record Keeping</CardTitle>
          <CardDescription>Add daily and weekly records for this crop</CardDescription>
        </CardHeader>
        <CardContent>
          <RecordButtons
            cycle={cycle}
            unprocessed={unprocessed}
            onAction={(action) => setTarget({ cycleId: cycle.id, action })}
          />
        </CardContent>
      </Card>

      <div className="grid grid-cols-1 gap-4 @3xl:grid-cols-2">
        <Card>
          <CardHeader className="flex flex-row items-start justify-between gap-2">
            <div>
              <CardTitle>Crop Information</CardTitle>
              <CardDescription>Basic details about this crop</CardDescription>
            </div>
            {manage && cycle.crop_type_id && (
              <EditCropTypeDialog
                cropTypeId={cycle.crop_type_id}
                trigger={
                  <Button variant="ghost" size="icon" aria-label="Edit crop type">
                    <Pencil aria-hidden="true" />
                  </Button>
                }
              />
            )}
          </CardHeader>
          <CardContent className="grid gap-3 text-sm">
            <Info label="Crop Name">{cycle.name}</Info>
            {cycle.variety && <Info label="Variety">{cycle.variety}</Info>}
            <Info label="Status">{statusBadge}</Info>
            {cycle.area_planted != null && (
              <Info label="Area">{formatQuantity(cycle.area_planted, cycle.area_unit)}</Info>
            )}
            <Separator />
            <div className="grid gap-1">
              <span className="font-medium">Timeline</span>
              <span className="text-muted-foreground">Created: {longForm(cycle.created_at)}</span>
              <span className="text-muted-foreground">
                Last Updated: {longForm(cycle.updated_at)}
              </span>
            </div>
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>Dates &amp; Timeline</CardTitle>
            <CardDescription>Important dates for this crop</CardDescription>
          </CardHeader>
          <CardContent className="grid gap-4 text-sm">
            {!hasDates ? (
              <Empty icon={Calendar} title="No dates set for this crop">
                Edit the crop to add important dates
              </Empty>
            ) : (
              <>
                {cycle.planting_date && (
                  <TimelineEntry dot="bg-green-500" label="Planting Date">
                    {longForm(cycle.planting_date)} · {sincePlanting} days ago
                  </TimelineEntry>
                )}
                {cycle.expected_harvest_date && (
                  <TimelineEntry dot="bg-blue-500" label="Expected Harvest">
                    {longForm(cycle.expected_harvest_date)}
                    {harvested ? null : toHarvest !== null && toHarvest > 0 ? (
                      ` · ${toHarvest} days to go`
                    ) : (
                      <>
                        {" · "}
                        <span className="font-medium text-red-600 dark:text-red-400">Overdue</span>
                      </>
                    )}
                  </TimelineEntry>
                )}
                {cycle.actual_harvest_date && (
                  <TimelineEntry dot="bg-purple-500" label="Actual Harvest">
                    {longForm(cycle.actual_harvest_date)}
                  </TimelineEntry>
                )}
              </>
            )}
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>Yield Information</CardTitle>
            <CardDescription>Expected vs actual yield data</CardDescription>
          </CardHeader>
          <CardContent className="grid gap-3 text-sm">
            {!hasYield ? (
              <Empty icon={TrendingUp} title="No yield information set">
                Edit the crop to add yield expectations
              </Empty>
            ) : (
              <>
                {cycle.yield_expected != null && (
                  <Info label="Expected Yield">
                    {amount(cycle.yield_expected)} {cycle.yield_unit}
                  </Info>
                )}
                {cycle.yield_actual != null && (
                  <Info label="Actual Yield">
                    {amount(cycle.yield_actual)} {cycle.yield_unit}
                  </Info>
                )}
                {cycle.yield_expected != null && cycle.yield_actual != null && (
                  <p className="text-muted-foreground">
                    {cycle.yield_actual > cycle.yield_expected ? "Exceeded" : "Below"} expected by{" "}
                    {amount(Math.abs(cycle.yield_actual - cycle.yield_expected))} {cycle.yield_unit}
                  </p>
                )}
              </>
            )}
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>Notes</CardTitle>
            <CardDescription>Additional information about this crop</CardDescription>
          </CardHeader>
          <CardContent className="text-sm">
            {cycle.notes ? (
              <p className="break-words whitespace-pre-wrap">{cycle.notes}</p>
            ) : (
              <Empty title="No notes added">Edit the crop to add notes and observations</Empty>
            )}
          </CardContent>
        </Card>
      </div>

      <CycleMarginPanel
        cycleId={cycle.id}
        version={`${cycle.updated_at}-${recordsVersion}-${batchesVersion}`}
      />

      <CycleBatchesCard cycleId={cycle.id} version={`${unprocessed}-${batchesVersion}`} />

      <CycleStockCard cycleId={cycle.id} farmId={farmId} version={recordsVersion} />

      <CropRecordsTable
        key={cycle.id}
        cycleId={cycle.id}
        farmId={farmId}
        version={recordsVersion}
      />

      <CycleActionDialogs
        cycles={[cycle]}
        target={target}
        onClose={() => setTarget(null)}
        onHarvested={(harvested) => setCycle(harvested)}
        onRecorded={() => setRecordsVersion((version) => version + 1)}
        onProcessed={() => {
          setUnprocessed(false);
          setBatchesVersion((version) => version + 1);
        }}
      />
    </div>
  );
}

function Figure({
  icon: Icon,
  label,
  note,
  children,
}: {
  icon: typeof MapPin;
  label: string;
  note?: string;
  children: ReactNode;
}) {
  return (
    <Card className="gap-1 px-4 py-4" role="group" aria-label={label}>
      <p className="flex items-center justify-between text-sm font-medium text-muted-foreground">
        {label}
        <Icon aria-hidden="true" className="size-4" />
      </p>
      <p className="truncate text-2xl font-bold">{children}</p>
      {note && <p className="truncate text-xs text-muted-foreground">{note}</p>}
    </Card>
  );
}

function Info({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3">
      <span className="text-muted-foreground">{label}</span>
      <span className="min-w-0 text-right break-words">{children}</span>
    </div>
  );
}

function TimelineEntry({
  dot,
  label,
  children,
}: {
  dot: string;
  label: string;
  children: ReactNode;
}) {
  return (
    <div className="flex items-start gap-3">
      <span aria-hidden="true" className={`mt-1.5 size-2.5 shrink-0 rounded-full ${dot}`} />
      <div className="grid">
        <span className="font-medium">{label}</span>
        <span className="text-muted-foreground">{children}</span>
      </div>
    </div>
  );
}

function Empty({
  icon: Icon,
  title,
  children,
}: {
  icon?: typeof MapPin;
  title: string;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col items-center gap-1 py-4 text-center">
      {Icon && <Icon aria-hidden="true" className="size-8 text-muted-foreground/60" />}
      <p className="font-medium">{title}</p>
      <p className="text-muted-foreground">{children}</p>
    </div>
  );
}
