import { Building2, Plus } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { db, type FarmSummary } from "@/lib/db";
import { Button } from "@/shell/components/button";
import { NoticeCard } from "@/shell/components/empty-state";
import { Skeleton } from "@/shell/components/skeleton";
import { CreateFarmDialog } from "@/screens/farms/create-farm-dialog";
import { EMPTY_SUMMARY as NO_ALERTS, useAlertsStore } from "@/state/alerts-store";
import { useFarmStore } from "@/state/farm-store";
import { DashboardHeader } from "./dashboard-header";
import { EMPTY_SUMMARY, currentMonth, mayAdd } from "./dashboard-logic";
import { Alerts, FarmOverview, FigureCards, QuickActions, RecentTasks } from "./dashboard-panels";

/**
 * The selected farm's figures, loaded in one call whenever the selection changes. Until a load
 * succeeds the previous figures stay (zeros at first); a failed load only logs.
 */
function useFarmSummary(farmId: string | undefined): FarmSummary {
  const [summary, setSummary] = useState<FarmSummary>(EMPTY_SUMMARY);
  const latest = useRef(0);
  useEffect(() => {
    if (!farmId) return;
    const request = ++latest.current;
    db.getFarmSummary(farmId, currentMonth())
      .then((loaded) => {
        // A slower answer for a farm no longer selected must not replace the newer one.
        if (request === latest.current) setSummary(loaded);
      })
      .catch((error: unknown) => console.error("Error fetching dashboard data:", error));
  }, [farmId]);
  return summary;
}

/** The farm's alerts for today by kind, read again each time the dashboard opens. */
function useFarmAlerts(farmId: string | undefined) {
  const load = useAlertsStore((state) => state.load);
  const summary = useAlertsStore((state) => state.summary);
  const forFarm = useAlertsStore((state) => state.farmId);
  useEffect(() => {
    if (farmId) void load(farmId);
  }, [farmId, load]);
  return forFarm === farmId ? summary : NO_ALERTS;
}

function DashboardPlaceholder() {
  return (
    <div
      className="@container flex flex-col gap-6 p-4 md:p-6"
      aria-busy="true"
      aria-label="Loading dashboard"
    >
      <div className="flex flex-col gap-2">
        <Skeleton className="h-8 w-48" />
        <Skeleton className="h-5 w-72" />
      </div>
      <div className="grid grid-cols-2 gap-4 @4xl:grid-cols-4">
        {Array.from({ length: 8 }, (_, index) => (
          <Skeleton key={index} className="h-28" />
        ))}
      </div>
    </div>
  );
}

/** The page keeps its title while it asks for a farm. */
function TitledNotice({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2 p-4 md:p-6">
      <h1 className="text-2xl font-bold tracking-tight">Dashboard</h1>
      {children}
    </div>
  );
}

export function DashboardScreen() {
  const isLoading = useFarmStore((state) => state.isLoading);
  const farms = useFarmStore((state) => state.farms);
  const farm = useFarmStore((state) => state.selectedFarm);
  const summary = useFarmSummary(farm?.id);
  const alerts = useFarmAlerts(farm?.id);

  if (isLoading) return <DashboardPlaceholder />;
  if (!farm && farms.length === 0) {
    return (
      <TitledNotice>
        <NoticeCard
          icon={Building2}
          title="No Farms Available"
          text="You don't have any farms yet. Create your first farm to start keeping its records."
          action={
            <CreateFarmDialog>
              <Button>
                <Plus aria-hidden="true" />
                Create New Farm
              </Button>
            </CreateFarmDialog>
          }
        />
      </TitledNotice>
    );
  }
  if (!farm) {
    return (
      <TitledNotice>
        <NoticeCard
          icon={Building2}
          title="Select a Farm"
          text="Please select a farm from the sidebar to view your dashboard."
        />
      </TitledNotice>
    );
  }

  const adding = mayAdd(farm.permissions.permissionType);
  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <DashboardHeader farm={farm} />
      <FigureCards summary={summary} />
      <div className="grid grid-cols-1 gap-4 @4xl:grid-cols-3">
        <RecentTasks tasks={summary.recentTasks} mayAdd={adding} />
        <QuickActions mayAdd={adding} />
      </div>
      <div className="grid grid-cols-1 gap-4 @2xl:grid-cols-2 @4xl:grid-cols-4">
        <FarmOverview summary={summary} />
        <Alerts pendingTasks={summary.pendingTasks} summary={alerts} />
      </div>
    </div>
  );
}
