import { Allowed } from "@/shell/components/allowed";
import { Calendar, Mail, MapPin, MoreVertical, Pencil, Phone, Trash2 } from "lucide-react";
import type { WorkerRow } from "@/lib/db";
import { formatDisplayDate } from "@/lib/format";
import { Badge, toneClasses } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { Card, CardContent } from "@/shell/components/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/shell/components/dropdown-menu";
import { roleTone, workerStatusTone } from "./workforce-options";
import { initials } from "./workers-logic";

export function WorkerCard({
  worker,
  onEdit,
  onRemove,
}: {
  worker: WorkerRow;
  onEdit: () => void;
  onRemove: () => void;
}) {
  return (
    <Card role="article" aria-label={worker.name} className="h-full gap-3 py-4">
      <CardContent className="flex flex-col gap-3 px-4">
        <div className="flex items-start gap-3">
          <span
            aria-hidden="true"
            className="flex size-10 shrink-0 items-center justify-center rounded-full bg-primary/10 text-sm font-semibold text-primary"
          >
            {initials(worker.name)}
          </span>
          <div className="min-w-0 flex-1">
            <h3 className="truncate font-semibold" title={worker.name}>
              {worker.name}
            </h3>
            <div className="mt-1 flex flex-wrap gap-1">
              <Badge variant="outline" className={toneClasses[roleTone(worker.role)]}>
                {worker.role}
              </Badge>
              <Badge variant="outline" className={toneClasses[workerStatusTone(worker.status)]}>
                {worker.status}
              </Badge>
            </div>
          </div>
          <Allowed right="manage">
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button variant="ghost" size="icon" aria-label={`Actions for ${worker.name}`}>
                  <MoreVertical />
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end">
                <DropdownMenuItem onSelect={onEdit}>
                  <Pencil />
                  Edit Worker
                </DropdownMenuItem>
                <DropdownMenuItem variant="destructive" onSelect={onRemove}>
                  <Trash2 />
                  Remove Worker
                </DropdownMenuItem>
              </DropdownMenuContent>
            </DropdownMenu>
          </Allowed>
        </div>
        <ul className="flex flex-col gap-1 text-sm text-muted-foreground">
          {worker.email && <Line icon={Mail} text={worker.email} />}
          {worker.phone && <Line icon={Phone} text={worker.phone} />}
          {worker.location && <Line icon={MapPin} text={worker.location} />}
          {worker.join_date && (
            <Line icon={Calendar} text={`Joined ${formatDisplayDate(worker.join_date)}`} />
          )}
        </ul>
      </CardContent>
    </Card>
  );
}

function Line({ icon: Icon, text }: { icon: typeof Mail; text: string }) {
  return (
    <li className="flex min-w-0 items-center gap-2">
      <Icon aria-hidden="true" className="size-3.5 shrink-0" />
      <span className="truncate" title={text}>
        {text}
      </span>
    </li>
  );
}
