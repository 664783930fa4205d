import { Allowed } from "@/shell/components/allowed";
import { Baby, Droplets, MoreVertical, Pencil, Stethoscope, Syringe, Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import type { LivestockRow } from "@/lib/db";
import { cn } from "@/lib/cn";
import { formatDisplayDate } from "@/lib/format";
import { Badge } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/shell/components/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/shell/components/dropdown-menu";
import {
  ageText,
  cardTitle,
  CHECKUP_WINDOW_DAYS,
  daysUntil,
  vaccinationList,
} from "./livestock-logic";
import {
  breedingTone,
  healthTone,
  NO_PRODUCTION,
  NOT_BREEDING,
  PREGNANT,
  toneClass,
  typeTone,
} from "./livestock-options";
import { pluralise } from "@/lib/plural";

function Detail({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="min-w-0">
      <dt className="text-xs text-muted-foreground">{label}</dt>
      <dd className="text-sm font-medium break-words">{children}</dd>
    </div>
  );
}

function Section({
  title,
  icon: Icon,
  className,
  children,
}: {
  title: string;
  icon?: typeof Baby;
  className?: string;
  children: ReactNode;
}) {
  return (
    <section aria-label={title} className={cn("rounded-md p-3", className)}>
      <h4 className="mb-2 flex items-center gap-1.5 text-sm font-medium">
        {Icon && <Icon aria-hidden="true" className="size-4" />}
        {title}
      </h4>
      {children}
    </section>
  );
}

function CheckupRow({ animal, now }: { animal: LivestockRow; now: number }) {
  const days = daysUntil(animal.next_checkup_date, now);
  return (
    <Section title="Checkups" icon={Stethoscope} className="border">
      <dl className="grid grid-cols-2 gap-3">
        {animal.last_checkup_date && (
          <Detail label="Last Checkup">{formatDisplayDate(animal.last_checkup_date)}</Detail>
        )}
        {animal.next_checkup_date && (
          <Detail label="Next Checkup">
            {formatDisplayDate(animal.next_checkup_date)}
            {days !== null && days >= 1 && days <= CHECKUP_WINDOW_DAYS && (
              <span className="block text-xs font-normal text-yellow-700 dark:text-yellow-400">
                Due in {pluralise(days, "day")}
              </span>
            )}
            {days !== null && days <= 0 && (
              <span className="block text-xs font-normal text-red-600 dark:text-red-400">
                Overdue
              </span>
            )}
          </Detail>
        )}
      </dl>
    </Section>
  );
}

export function AnimalCard({
  animal,
  now,
  onEdit,
  onRemove,
}: {
  animal: LivestockRow;
  now: number;
  onEdit: (animal: LivestockRow) => void;
  onRemove: (animal: LivestockRow) => void;
}) {
  const title = cardTitle(animal);
  const age = ageText(animal.birth_date, new Date(now));
  const weight = animal.weight ?? 0;
  const dueDays = daysUntil(animal.breeding_due_date, now);
  const production = animal.production_type;
  const vaccinations = vaccinationList(animal.vaccinations);
  const details = [
    animal.tag_number && (
      <Detail key="Tag Number" label="Tag Number">
        {animal.tag_number}
      </Detail>
    ),
    animal.gender && (
      <Detail key="Gender" label="Gender">
        {animal.gender}
      </Detail>
    ),
    age && (
      <Detail key="Age" label="Age">
        {age}
      </Detail>
    ),
    weight > 0 && (
      <Detail key="Weight" label="Weight">
        {`${weight} ${animal.weight_unit ?? ""}`.trim()}
      </Detail>
    ),
    animal.current_location && (
      <Detail key="Location" label="Location">
        {animal.current_location}
      </Detail>
    ),
  ].filter(Boolean);

  return (
    <Card role="group" aria-label={title} className="h-full gap-4 py-5">
      <CardHeader className="px-5">
        <div className="flex items-start justify-between gap-2">
          <div className="min-w-0 flex-1">
            <CardTitle className="truncate text-lg" title={title}>
              {title}
            </CardTitle>
            {animal.breed && (
              <p className="mt-1 truncate text-sm text-muted-foreground">
                {animal.breed} {animal.type}
              </p>
            )}
            <div className="mt-2 flex flex-wrap gap-1.5">
              <Badge variant="outline" className={toneClass(typeTone(animal.type))}>
                {animal.type}
              </Badge>
              {animal.health_status && (
                <Badge variant="outline" className={toneClass(healthTone(animal.health_status))}>
                  {animal.health_status}
                </Badge>
              )}
              {animal.breeding_status && animal.breeding_status !== NOT_BREEDING && (
                <Badge
                  variant="outline"
                  className={toneClass(breedingTone(animal.breeding_status))}
                >
                  {animal.breeding_status}
                </Badge>
              )}
            </div>
          </div>
          <Allowed right="fieldWork">
            <DropdownMenu modal={false}>
              <DropdownMenuTrigger asChild>
                <Button variant="ghost" size="icon" aria-label={`Actions for ${title}`}>
                  <MoreVertical />
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end">
                <DropdownMenuItem onSelect={() => onEdit(animal)}>
                  <Pencil />
                  Edit Animal
                </DropdownMenuItem>
                <Allowed right="manage">
                  <DropdownMenuItem variant="destructive" onSelect={() => onRemove(animal)}>
                    <Trash2 className="text-destructive" />
                    Remove Animal
                  </DropdownMenuItem>
                </Allowed>
              </DropdownMenuContent>
            </DropdownMenu>
          </Allowed>
        </div>
      </CardHeader>
      <CardContent className="flex flex-col gap-3 px-5">
        {details.length > 0 && <dl className="grid grid-cols-2 gap-3">{details}</dl>}

        {(animal.last_checkup_date || animal.next_checkup_date) && (
          <CheckupRow animal={animal} now={now} />
        )}

        {animal.breeding_status === PREGNANT && animal.breeding_due_date && (
          <Section
            title="Pregnancy"
            icon={Baby}
            className="bg-purple-50 text-purple-950 dark:bg-purple-950/40 dark:text-purple-100"
          >
            <dl className="grid grid-cols-2 gap-3">
              <Detail label="Due Date">{formatDisplayDate(animal.breeding_due_date)}</Detail>
              {dueDays !== null && (
                <Detail label="Days Until Due">{pluralise(dueDays, "day")}</Detail>
              )}
              {animal.breeding_sire && <Detail label="Sire">{animal.breeding_sire}</Detail>}
            </dl>
          </Section>
        )}

        {production && production !== NO_PRODUCTION && (
          <Section
            title="Production"
            icon={Droplets}
            className="bg-blue-50 text-blue-950 dark:bg-blue-950/40 dark:text-blue-100"
          >
            <dl className="grid grid-cols-2 gap-3">
              <Detail label="Daily Average">
                {animal.production_daily_average ?? 0} {production}
              </Detail>
              <Detail label="Weekly Total">
                {animal.production_weekly_total ?? 0} {production}
              </Detail>
            </dl>
          </Section>
        )}

        {vaccinations.length > 0 && (
          <section aria-label="Vaccinations">
            <h4 className="mb-1.5 flex items-center gap-1.5 text-xs text-muted-foreground">
              <Syringe aria-hidden="true" className="size-3.5" />
              Vaccinations
            </h4>
            <ul className="flex flex-wrap gap-1.5">
              {vaccinations.map((entry, index) => (
                <li key={`${index}-${entry}`}>
                  <Badge variant="outline">{entry}</Badge>
                </li>
              ))}
            </ul>
          </section>
        )}

        {animal.notes && (
          <div>
            <h4 className="text-xs text-muted-foreground">Notes</h4>
            <p className="text-sm break-words whitespace-pre-wrap">{animal.notes}</p>
          </div>
        )}
      </CardContent>
    </Card>
  );
}
