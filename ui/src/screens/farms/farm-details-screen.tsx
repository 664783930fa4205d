import {
  Activity,
  AlertTriangle,
  BarChart3,
  Building2,
  Banknote,
  MapPin,
  Maximize2,
  Milk,
  Package,
  Pencil,
  Settings,
  TrendingDown,
  TrendingUp,
  Users,
  type LucideIcon,
} from "lucide-react";
import { formatDistanceToNow } from "date-fns";
import { useCallback, useEffect, useRef, useState } from "react";
import { Link } from "react-router";
import { db, type FarmDetailsFigures } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { messageOf } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import { EmptyState } from "@/shell/components/empty-state";
import { LoadingView } from "@/shell/components/spinner";
import { FigureValue } from "@/shell/components/stat-card";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { PermissionBadge } from "@/shell/components/permission-badge";
import { Separator } from "@/shell/components/separator";
import type { Farm } from "@/state/farm-store";
import { Breadcrumb } from "./breadcrumb";
import { EditFarmDialog } from "./edit-farm-dialog";
import { ChartExpandDialog, FarmChart } from "./farm-chart";
import {
  SERIES_CONFIG,
  activityOf,
  chartPanelsFor,
  figuresOf,
  type ChartPanel,
  type Figure,
} from "./farm-details-data";
import { AccessStatusBadge, DescriptionSection, FarmTypeBadge, InfoSection } from "./farm-info";
import { useRouteFarm } from "./farm-route";
import { canManage, formatLongDisplayDate } from "./farm-text";

/** The farm's figures, read again whenever the farm in the address changes. */
function useFarmFigures(farmId: string | undefined) {
  const [figures, setFigures] = useState<FarmDetailsFigures | null>(null);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);

  const load = useCallback(async () => {
    if (!farmId) return;
    const request = ++latest.current;
    setFigures(null);
    setError(null);
    try {
      const loaded = await db.getFarmDetailsFigures(farmId, todayLocal());
      if (request === latest.current) setFigures(loaded);
    } catch (failure) {
      console.error("Error loading farm figures:", failure);
      if (request === latest.current) setError(messageOf(failure));
    }
  }, [farmId]);

  useEffect(() => {
    void load();
  }, [load]);

  return { figures, error, retry: load };
}

export function FarmDetailsScreen() {
  const { farm, missing } = useRouteFarm();
  const { figures, error, retry } = useFarmFigures(farm?.id);

  if (!farm) return missing;

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <Breadcrumb
        items={[
          { label: "Dashboard", to: "/dashboard" },
          { label: "Farms", to: "/farms" },
          { label: farm.name },
        ]}
      />

      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="flex items-center gap-2 text-2xl font-bold tracking-tight">
            <Building2 className="size-6 shrink-0 text-primary" aria-hidden="true" />
            <span className="min-w-0 break-words">{farm.name}</span>
          </h1>
          {farm.location && (
            <p className="mt-1 flex items-center gap-1 text-muted-foreground">
              <MapPin className="size-4 shrink-0" aria-hidden="true" />
              <span className="min-w-0 break-words">{farm.location}</span>
            </p>
          )}
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {canManage(farm) && (
            <>
              <EditFarmDialog
                farm={farm}
                trigger={
                  <Button variant="outline">
                    <Pencil aria-hidden="true" />
                    Edit Farm
                  </Button>
                }
              />
              <Button variant="outline" asChild>
                <Link to={`/farms/${farm.id}/settings`}>
                  <Settings aria-hidden="true" />
                  Farm Settings
                </Link>
              </Button>
            </>
          )}
          <PermissionBadge permission={farm.permissions.permissionType} />
        </div>
      </div>

      {figures ? (
        <FigureCards figures={figures} />
      ) : error ? (
        <FiguresError error={error} onRetry={() => void retry()} />
      ) : (
        <LoadingView text="Loading farm figures..." />
      )}

      <FarmInformation farm={farm} />

      {figures && <Analytics farmType={farm.farmType} figures={figures} />}
    </div>
  );
}

function FiguresError({ error, onRetry }: { error: string; onRetry: () => void }) {
  return (
    <Card role="alert">
      <CardContent>
        <EmptyState
          icon={AlertTriangle}
          title="Failed to load the farm's figures"
          text={error}
          action={<Button onClick={onRetry}>Try again</Button>}
          className="py-6"
        />
      </CardContent>
    </Card>
  );
}

function FigureCards({ figures }: { figures: FarmDetailsFigures }) {
  const values = figuresOf(figures);
  const cards: [Figure, LucideIcon][] = [
    [values.revenue, Banknote],
    [values.tasks, Activity],
    [values.inventory, Package],
    [values.workers, Users],
  ];
  return (
    <div className="grid grid-cols-1 gap-4 @md:grid-cols-2 @4xl:grid-cols-4">
      {cards.map(([figure, icon]) => (
        <FigureCard key={figure.title} figure={figure} icon={icon} />
      ))}
    </div>
  );
}

function Analytics({ farmType, figures }: { farmType: string; figures: FarmDetailsFigures }) {
  const [expanded, setExpanded] = useState<ChartPanel | null>(null);
  const panels = chartPanelsFor(farmType, figures);
  return (
    <>
      <div className="grid grid-cols-1 gap-4 @4xl:grid-cols-2">
        {panels.map((panel) => (
          <ChartCard key={panel.id} panel={panel} onExpand={() => setExpanded(panel)} />
        ))}
      </div>

      <RecentActivity figures={figures} />

      <ChartExpandDialog
        isOpen={expanded !== null}
        onDismiss={() => setExpanded(null)}
        title={expanded?.title ?? ""}
        description={expanded?.description}
        kind={expanded?.kind ?? "bar"}
        data={expanded?.data ?? []}
        config={SERIES_CONFIG}
        options={expanded?.options}
      />
    </>
  );
}

function ChartCard({ panel, onExpand }: { panel: ChartPanel; onExpand: () => void }) {
  return (
    <Card role="region" aria-label={panel.title} className="min-w-0 gap-4">
      <CardHeader className="flex-row items-start justify-between gap-2">
        <div className="flex min-w-0 flex-col gap-1.5">
          <CardTitle className="flex items-center gap-2">
            {panel.withMilkIcon && <Milk className="size-4" aria-hidden="true" />}
            {panel.title}
          </CardTitle>
          <CardDescription>{panel.description}</CardDescription>
        </div>
        {!panel.empty && (
          <Button
            variant="ghost"
            size="icon"
            className="size-8"
            aria-label={`Expand ${panel.title}`}
            title="Expand"
            onClick={onExpand}
          >
            <Maximize2 />
          </Button>
        )}
      </CardHeader>
      <CardContent className="min-w-0">
        {panel.empty ? (
          <EmptyState
            icon={BarChart3}
            title={panel.empty.title}
            text={panel.empty.text}
            className="min-h-[300px]"
          />
        ) : (
          <>
            <div className="h-[300px] w-full min-w-0">
              <FarmChart
                kind={panel.kind}
                data={panel.data}
                config={SERIES_CONFIG}
                options={panel.options}
                height={300}
                pieRadius={80}
              />
            </div>
            {panel.note && <p className="mt-2 text-xs text-muted-foreground">{panel.note}</p>}
          </>
        )}
      </CardContent>
    </Card>
  );
}

function FigureCard({ figure, icon: Icon }: { figure: Figure; icon: LucideIcon }) {
  const trend = figure.trend;
  const Trend = trend?.up ? TrendingUp : TrendingDown;
  return (
    <Card role="group" aria-label={figure.title} className="gap-2">
      <CardHeader className="flex-row items-center justify-between gap-2">
        <CardTitle className="text-sm font-medium">{figure.title}</CardTitle>
        <Icon className="size-4 text-muted-foreground" aria-hidden="true" />
      </CardHeader>
      <CardContent>
        <FigureValue value={figure.value} slot="figure-value" />
        {trend && (
          <p className="mt-1 flex items-center gap-1 text-xs text-muted-foreground">
            <Trend
              className={trend.up ? "size-3.5 text-green-600" : "size-3.5 text-red-600"}
              aria-hidden="true"
            />
            {trend.text}
          </p>
        )}
      </CardContent>
    </Card>
  );
}

function FarmInformation({ farm }: { farm: Farm }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>Farm Information</CardTitle>
        <CardDescription>Basic details about this farm</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-6">
        <div className="grid gap-6 @xl:grid-cols-2">
          <InfoSection title="Basic Details">
            <dl className="grid grid-cols-[auto_1fr] items-center gap-x-3 gap-y-2 text-sm">
              <dt className="text-muted-foreground">Farm Type:</dt>
              <dd>
                <FarmTypeBadge farmType={farm.farmType} variant="outline" />
              </dd>
              <dt className="text-muted-foreground">Created:</dt>
              <dd>{formatLongDisplayDate(farm.createdAt)}</dd>
              <dt className="text-muted-foreground">Last Updated:</dt>
              <dd>{formatLongDisplayDate(farm.updatedAt)}</dd>
            </dl>
          </InfoSection>
          <InfoSection title="Your Access">
            <dl className="grid grid-cols-[auto_1fr] items-center gap-x-3 gap-y-2 text-sm">
              <dt className="text-muted-foreground">Permission Level:</dt>
              <dd>
                <PermissionBadge permission={farm.permissions.permissionType} />
              </dd>
              <dt className="text-muted-foreground">Access Granted:</dt>
              <dd>{formatLongDisplayDate(farm.permissions.grantedAt)}</dd>
              <dt className="text-muted-foreground">Status:</dt>
              <dd>
                <AccessStatusBadge farm={farm} />
              </dd>
            </dl>
          </InfoSection>
        </div>
        {farm.description && (
          <>
            <Separator />
            <DescriptionSection description={farm.description} />
          </>
        )}
      </CardContent>
    </Card>
  );
}

function RecentActivity({ figures }: { figures: FarmDetailsFigures }) {
  const entries = activityOf(figures);
  return (
    <Card>
      <CardHeader>
        <CardTitle>Recent Activity</CardTitle>
        <CardDescription>Latest updates and activities on this farm</CardDescription>
      </CardHeader>
      <CardContent>
        {entries.length === 0 ? (
          <p className="text-sm text-muted-foreground">
            No activity recorded yet. Sales, expenses, tasks, stock movements and new records of
            this farm will show here.
          </p>
        ) : (
          <ul className="flex flex-col gap-4" aria-label="Recent activity">
            {entries.map((entry, index) => (
              <li key={`${entry.at}-${index}`} className="flex items-center gap-3">
                <span
                  className={`size-2 shrink-0 rounded-full ${entry.color}`}
                  aria-hidden="true"
                />
                <span className="min-w-0 flex-1 text-sm break-words">{entry.text}</span>
                <span className="shrink-0 text-xs text-muted-foreground">
                  {relativeTime(entry.at)}
                </span>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}

function relativeTime(at: string): string {
  const date = new Date(at);
  return Number.isNaN(date.getTime()) ? at : formatDistanceToNow(date, { addSuffix: true });
}
