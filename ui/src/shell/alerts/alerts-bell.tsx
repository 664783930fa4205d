// The header bell: how many things need attention, and the first few of each kind behind it.
import { Bell, X } from "lucide-react";
import { useState } from "react";
import { Link, useNavigate } from "react-router";
import { toast } from "sonner";
import type { FarmAlert } from "@/lib/db";
import { messageOf } from "@/lib/errors";
import { useAlertsStore } from "@/state/alerts-store";
import { useFarmStore } from "@/state/farm-store";
import { Button } from "../components/button";
import { Popover, PopoverContent, PopoverTrigger } from "../components/popover";
import { alertKey, alertText, kindInfo, severityClass } from "./alert-groups";

function AlertEntry({ alert, onOpen }: { alert: FarmAlert; onOpen: (alert: FarmAlert) => void }) {
  const dismiss = useAlertsStore((state) => state.dismiss);
  const text = alertText(alert);
  return (
    <li className="flex items-start gap-1 px-2 py-1">
      <button
        type="button"
        className={`min-h-9 min-w-0 flex-1 rounded-sm px-1 py-0.5 text-left text-sm break-words hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none ${severityClass(alert.severity)}`}
        onClick={() => onOpen(alert)}
      >
        {text}
      </button>
      <Button
        variant="ghost"
        size="icon"
        className="size-9 shrink-0"
        aria-label={`Dismiss for today: ${text}`}
        title="Dismiss for today"
        onClick={() =>
          dismiss(alert).catch((error: unknown) => {
            console.error("Failed to dismiss alert:", error);
            toast.error("Failed to dismiss alert", { description: messageOf(error) });
          })
        }
      >
        <X />
      </Button>
    </li>
  );
}

export function AlertsBell() {
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const farmId = useFarmStore((state) => state.selectedFarm?.id ?? null);
  const summary = useAlertsStore((state) => state.summary);
  const forFarm = useAlertsStore((state) => state.farmId);
  const load = useAlertsStore((state) => state.load);
  const mine = Boolean(farmId) && forFarm === farmId;
  const count = mine ? summary.total : 0;
  const groups = mine ? summary.byKind : [];

  const go = (route: string) => {
    setOpen(false);
    navigate(route);
  };

  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        // Opening asks again, so the counts follow the day and the records.
        if (next && farmId) void load(farmId);
      }}
    >
      <PopoverTrigger asChild>
        <Button
          variant="ghost"
          size="icon"
          aria-label={count > 0 ? `Notifications (${count})` : "Notifications"}
          className="relative size-8"
        >
          <Bell />
          {count > 0 && (
            <span
              aria-hidden="true"
              data-slot="alert-count"
              className="absolute -top-0.5 -right-0.5 h-4 min-w-4 rounded-full bg-red-600 px-1 text-[0.65rem] leading-4 font-semibold text-white tabular-nums"
            >
              {count > 99 ? "99+" : count}
            </span>
          )}
        </Button>
      </PopoverTrigger>
      <PopoverContent
        align="end"
        className="w-[min(22rem,calc(100vw-1rem))] p-0"
        aria-label="Alerts"
      >
        <div className="flex items-center justify-between border-b px-3 py-2">
          <span className="text-sm font-semibold">Alerts</span>
          <span className="text-xs text-muted-foreground tabular-nums">{count}</span>
        </div>
        {!farmId ? (
          <p className="px-3 py-4 text-sm text-muted-foreground">Select a farm to see its alerts</p>
        ) : count === 0 ? (
          <p className="px-3 py-4 text-sm text-muted-foreground">No alerts at this time</p>
        ) : (
          <ul className="max-h-[min(28rem,70dvh)] overflow-y-auto" aria-label="Alerts list">
            {groups.map((group) => {
              const info = kindInfo(group.kind, group.first[0]?.route);
              const more = group.count - group.first.length;
              return (
                <li key={group.kind} className="border-b py-1 last:border-b-0">
                  <div className="flex items-center justify-between gap-2 px-3 pt-1 text-xs text-muted-foreground">
                    <span>{info.label}</span>
                    <span className="tabular-nums">{group.count}</span>
                  </div>
                  <ul aria-label={info.label}>
                    {group.first.map((alert) => (
                      <AlertEntry
                        key={alertKey(alert)}
                        alert={alert}
                        onOpen={(chosen) => go(chosen.route)}
                      />
                    ))}
                  </ul>
                  {more > 0 && (
                    <Link
                      to={info.route}
                      className="block px-3 pb-1 text-xs underline underline-offset-4"
                      onClick={() => setOpen(false)}
                    >
                      And {more} more
                    </Link>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </PopoverContent>
    </Popover>
  );
}
