// The header bell: how many things need attention, and the list of them behind it.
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
import { alertKey, ALERT_KINDS, severityClass } from "./alert-groups";

// Enough to act on; the dashboard groups the rest.
const SHOWN = 50;

function AlertEntry({ alert, onOpen }: { alert: FarmAlert; onOpen: (alert: FarmAlert) => void }) {
  const dismiss = useAlertsStore((state) => state.dismiss);
  return (
    <li className="flex items-start gap-1 border-b px-2 py-1.5 last:border-b-0">
      <button
        type="button"
        className="min-w-0 flex-1 rounded-sm px-1 py-0.5 text-left hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
        aria-label={alert.text}
        onClick={() => onOpen(alert)}
      >
        <span className="block text-[0.7rem] text-muted-foreground">
          {ALERT_KINDS[alert.kind]?.label ?? alert.kind}
        </span>
        <span className={`block text-sm break-words ${severityClass(alert.severity)}`}>
          {alert.text}
        </span>
      </button>
      <Button
        variant="ghost"
        size="icon"
        className="size-7 shrink-0"
        aria-label={`Dismiss for today: ${alert.text}`}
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
  const alerts = useAlertsStore((state) => state.alerts);
  const forFarm = useAlertsStore((state) => state.farmId);
  const load = useAlertsStore((state) => state.load);
  const list = farmId && forFarm === farmId ? alerts : [];
  const count = list.length;

  const openAlert = (alert: FarmAlert) => {
    setOpen(false);
    navigate(alert.route);
  };

  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        // Opening asks again, so the list follows the day and the records.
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
      <PopoverContent align="end" className="w-80 p-0" aria-label="Alerts">
        <div className="flex items-center justify-between border-b px-3 py-2">
          <span className="text-sm font-semibold">Alerts</span>
          <span className="text-xs text-muted-foreground tabular-nums">{count}</span>
        </div>
        {!farmId ? (
          <p className="px-3 py-4 text-sm text-muted-foreground">Select a farm to see its alerts</p>
        ) : count === 0 ? (
          <p className="px-3 py-4 text-sm text-muted-foreground">No alerts at this time</p>
        ) : (
          <ul className="max-h-96 overflow-y-auto" aria-label="Alerts list">
            {list.slice(0, SHOWN).map((alert) => (
              <AlertEntry key={alertKey(alert)} alert={alert} onOpen={openAlert} />
            ))}
          </ul>
        )}
        {count > SHOWN && (
          <p className="border-t px-3 py-2 text-xs text-muted-foreground">
            And {count - SHOWN} more on the{" "}
            <Link to="/dashboard" className="underline" onClick={() => setOpen(false)}>
              dashboard
            </Link>
          </p>
        )}
      </PopoverContent>
    </Popover>
  );
}
