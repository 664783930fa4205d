import { Allowed } from "@/shell/components/allowed";
import {
  AlertTriangle,
  CheckCircle2,
  Clock,
  MoreVertical,
  Pencil,
  Trash2,
  Wrench,
} from "lucide-react";
import type { ReactNode } from "react";
import type { EquipmentRow } from "@/lib/db";
import { cn } from "@/lib/cn";
import { formatCurrency, formatDisplayDate, humanize } from "@/lib/format";
import { Badge, toneClasses } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { Card, CardContent } from "@/shell/components/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/shell/components/dropdown-menu";
import type { MaintenanceState } from "./equipment-logic";
import { conditionTone, statusTone, typeTone } from "./equipment-options";

const STATUS_ICONS = {
  operational: { icon: CheckCircle2, className: "text-green-600 dark:text-green-400" },
  maintenance: { icon: Wrench, className: "text-yellow-600 dark:text-yellow-400" },
  out_of_service: { icon: AlertTriangle, className: "text-red-600 dark:text-red-400" },
} as const;

const hoursFormat = new Intl.NumberFormat();

export function EquipmentCard({
  item,
  due,
  currency,
  onEdit,
  onDelete,
}: {
  item: EquipmentRow;
  due: MaintenanceState;
  currency: string;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const { icon: StatusIcon, className: iconClass } = STATUS_ICONS[
    item.status as keyof typeof STATUS_ICONS
  ] ?? { icon: Clock, className: "text-muted-foreground" };
  const purchase = Number(item.purchase_price) || 0;
  const value = Number(item.current_value) || 0;

  return (
    <Card role="article" aria-label={item.name} className="h-full gap-3 py-4">
      <CardContent className="flex flex-col gap-3 px-4">
        <div className="flex items-start gap-3">
          <StatusIcon
            aria-label={humanize(item.status)}
            className={cn("mt-0.5 size-5 shrink-0", iconClass)}
          />
          <div className="min-w-0 flex-1">
            <h3 className="truncate font-semibold" title={item.name}>
              {item.name}
            </h3>
            <div className="mt-1 flex flex-wrap gap-1">
              <Badge variant="outline" className={toneClasses[typeTone(item.type)]}>
                {item.type}
              </Badge>
              <Badge variant="outline" className={toneClasses[statusTone(item.status)]}>
                {humanize(item.status)}
              </Badge>
              <Badge variant="outline" className={toneClasses[conditionTone(item.condition)]}>
                {item.condition}
              </Badge>
            </div>
          </div>
          <Allowed right="manage">
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button variant="ghost" size="icon" aria-label={`Actions for ${item.name}`}>
                  <MoreVertical />
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end">
                <DropdownMenuItem onSelect={onEdit}>
                  <Pencil />
                  Edit Equipment
                </DropdownMenuItem>
                <DropdownMenuItem variant="destructive" onSelect={onDelete}>
                  <Trash2 />
                  Delete Equipment
                </DropdownMenuItem>
              </DropdownMenuContent>
            </DropdownMenu>
          </Allowed>
        </div>
        <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
          <Line label="Hours Used">{hoursFormat.format(Number(item.hours_used) || 0)}h</Line>
          {item.manufacturer && <Line label="Manufacturer">{item.manufacturer}</Line>}
          {item.model && <Line label="Model">{item.model}</Line>}
          {item.serial_number && <Line label="Serial Number">{item.serial_number}</Line>}
          {item.location && <Line label="Location">{item.location}</Line>}
          {item.operator && <Line label="Operator">{item.operator}</Line>}
          {item.last_maintenance && (
            <Line label="Last Maintenance">{formatDisplayDate(item.last_maintenance)}</Line>
          )}
          {item.next_maintenance && (
            <Line label="Next Maintenance">
              {formatDisplayDate(item.next_maintenance)}
              {due === "overdue" && (
                <span className="ml-1 font-medium text-red-600 dark:text-red-400">(Overdue)</span>
              )}
              {due === "due_soon" && (
                <span className="ml-1 font-medium text-orange-600 dark:text-orange-400">
                  (Due Soon)
                </span>
              )}
            </Line>
          )}
          {purchase > 0 && <Line label="Purchase Price">{formatCurrency(purchase, currency)}</Line>}
          {value > 0 && <Line label="Current Value">{formatCurrency(value, currency)}</Line>}
        </dl>
      </CardContent>
    </Card>
  );
}

function Line({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}:</dt>
      <dd className="min-w-0 truncate text-right">{children}</dd>
    </>
  );
}
