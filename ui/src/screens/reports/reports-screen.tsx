import { FileChartColumn } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useSearchParams } from "react-router";
import { toast } from "sonner";
import { db } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { failureText } from "@/lib/errors";
import { NoticeCard } from "@/shell/components/empty-state";
import { LoadingView } from "@/shell/components/spinner";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/shell/components/tabs";
import { useFarmStore } from "@/state/farm-store";
import { HarvestLotsTab } from "./harvest-lots-tab";
import { InputLogTab } from "./input-log-tab";
import { PeriodPicker } from "./period-picker";
import { ProfitLossTab } from "./profit-loss-tab";
import {
  customPeriodProblem,
  isPeriodKind,
  periodLabel,
  presetPeriod,
  type Period,
  type PeriodKind,
} from "./report-period";
import { SalesLedgerTab } from "./sales-ledger-tab";
import { UnpaidTab } from "./unpaid-tab";

const TABS = [
  { value: "profit-loss", label: "Profit and Loss" },
  { value: "sales-ledger", label: "Sales Ledger" },
  { value: "unpaid", label: "Unpaid Sales" },
  { value: "input-log", label: "Input Log" },
  { value: "harvest-lots", label: "Harvest Lots" },
] as const;
type Tab = (typeof TABS)[number]["value"];
const isTab = (value: string | null): value is Tab => TABS.some((tab) => tab.value === value);

interface SettingsRead {
  farmId: string;
  currency: string;
  fiscalYearStart: string;
}

/** The farm's currency and the month its season starts, read once per farm. */
function useReportSettings(farmId: string | undefined): SettingsRead | null {
  const [read, setRead] = useState<SettingsRead | null>(null);
  useEffect(() => {
    if (!farmId) return;
    let current = true;
    db.getOrCreateFarmSettings(farmId).then(
      (settings) =>
        current &&
        setRead({
          farmId,
          currency: settings.currency || "GHS",
          fiscalYearStart: settings.fiscal_year_start,
        }),
      (error: unknown) => {
        console.error("Error loading farm settings:", error);
        toast.error("Failed to load farm settings", {
          description: `${failureText(error)} The season is taken to start in January.`,
        });
        if (current) setRead({ farmId, currency: "GHS", fiscalYearStart: "january" });
      },
    );
    return () => {
      current = false;
    };
  }, [farmId]);
  return read?.farmId === farmId ? read : null;
}

/**
 * "/reports": what the farm earned over a period and the reports a farmer takes to a lender or a
 * certifier. The tab and the period live in the address (?tab=, ?period=, ?from=&to=), so a
 * report can be opened again as it was.
 */
export function ReportsScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const settings = useReportSettings(farm?.id);
  const [params, setParams] = useSearchParams();
  const [today] = useState(todayLocal);

  const tabParam = params.get("tab");
  const tab: Tab = isTab(tabParam) ? tabParam : "profit-loss";
  const kindParam = params.get("period");
  const kind: PeriodKind = isPeriodKind(kindParam) ? kindParam : "season";
  const from = params.get("from") ?? "";
  const to = params.get("to") ?? "";
  const fiscalYearStart = settings?.fiscalYearStart;

  const preset = useMemo<Period | null>(
    () =>
      kind === "custom" || fiscalYearStart === undefined
        ? null
        : presetPeriod(kind, today, fiscalYearStart),
    [kind, today, fiscalYearStart],
  );
  const problem = kind === "custom" ? customPeriodProblem(from, to) : null;
  const period: Period | null =
    kind === "custom" ? (problem === null ? { from, to } : null) : preset;

  const update = (changes: Record<string, string | null>) =>
    setParams(
      (current) => {
        const next = new URLSearchParams(current);
        for (const [key, value] of Object.entries(changes)) {
          if (value === null) next.delete(key);
          else next.set(key, value);
        }
        return next;
      },
      { replace: true },
    );

  if (!farm) {
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={FileChartColumn}
          title="No Farm Selected"
          text="Please select a farm from the sidebar to see its reports."
        />
      </div>
    );
  }
  if (!settings) return <LoadingView text="Loading reports..." className="min-h-[60vh]" />;

  const covers = period ? periodLabel(period) : "";
  const tabProps = { farmId: farm.id, farmName: farm.name, period, covers };
  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="min-w-0">
        <h1 className="text-2xl font-bold tracking-tight">Reports</h1>
        <p className="break-words text-muted-foreground">
          What {farm.name} earned, and the records to take to a lender or a certifier
        </p>
      </div>
      <PeriodPicker
        kind={kind}
        from={from}
        to={to}
        label={period ? covers : null}
        problem={problem}
        onKind={(next) => {
          // Custom starts from the period shown, so changing one end is one edit.
          if (next === "custom" && period) {
            update({ period: next, from: period.from, to: period.to });
          } else {
            update({ period: next, from: null, to: null });
          }
        }}
        onDays={(nextFrom, nextTo) => update({ from: nextFrom, to: nextTo })}
      />
      <Tabs value={tab} onValueChange={(value) => update({ tab: value })}>
        <TabsList aria-label="Reports" className="h-auto flex-wrap justify-start">
          {TABS.map((item) => (
            <TabsTrigger key={item.value} value={item.value} className="flex-none">
              {item.label}
            </TabsTrigger>
          ))}
        </TabsList>
        <TabsContent value="profit-loss" className="pt-2">
          <ProfitLossTab {...tabProps} />
        </TabsContent>
        <TabsContent value="sales-ledger" className="pt-2">
          <SalesLedgerTab {...tabProps} />
        </TabsContent>
        <TabsContent value="unpaid" className="pt-2">
          <UnpaidTab farmId={farm.id} farmName={farm.name} currency={settings.currency} />
        </TabsContent>
        <TabsContent value="input-log" className="pt-2">
          <InputLogTab {...tabProps} />
        </TabsContent>
        <TabsContent value="harvest-lots" className="pt-2">
          <HarvestLotsTab {...tabProps} />
        </TabsContent>
      </Tabs>
    </div>
  );
}
