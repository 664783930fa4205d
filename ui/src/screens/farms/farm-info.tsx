// Pieces of a farm's information that the farm screens show alike.
import { Wheat } from "lucide-react";
import type { ReactNode } from "react";
import { Badge, type BadgeProps } from "@/shell/components/badge";
import type { Farm } from "@/state/farm-store";
import { capitalize, isActivePermission } from "./farm-text";

export function InfoSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <h4 className="font-medium">{title}</h4>
      {children}
    </section>
  );
}

export function DescriptionSection({ description }: { description: string }) {
  return (
    <InfoSection title="Description">
      <p className="text-sm break-words whitespace-pre-wrap text-muted-foreground">{description}</p>
    </InfoSection>
  );
}

/** Whether the user's access to the farm is active. */
export function AccessStatusBadge({ farm }: { farm: Farm }) {
  return isActivePermission(farm) ? <Badge>Active</Badge> : <Badge variant="muted">Inactive</Badge>;
}

export function FarmTypeBadge({
  farmType,
  variant,
  className,
}: {
  farmType: string;
  variant: BadgeProps["variant"];
  className?: string;
}) {
  return (
    <Badge variant={variant} className={className}>
      <Wheat aria-hidden="true" />
      {capitalize(farmType)}
    </Badge>
  );
}
