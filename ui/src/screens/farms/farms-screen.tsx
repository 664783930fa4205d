import { Building, Eye, MapPin, Pencil, Plus } from "lucide-react";
import type { KeyboardEvent, MouseEvent } from "react";
import { useNavigate } from "react-router";
import { formatDisplayDate } from "@/lib/format";
import { Badge } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import {
  Card,
  CardContent,
  CardDescription,
  CardFooter,
  CardHeader,
  CardTitle,
} from "@/shell/components/card";
import { EmptyState } from "@/shell/components/empty-state";
import { PermissionBadge } from "@/shell/components/permission-badge";
import { LoadingView } from "@/shell/components/spinner";
import { WindowedGrid } from "@/shell/components/windowed-grid";
import { cn } from "@/lib/cn";
import { useFarmStore, type Farm } from "@/state/farm-store";
import { Breadcrumb } from "./breadcrumb";
import { CreateFarmDialog } from "./create-farm-dialog";
import { EditFarmDialog } from "./edit-farm-dialog";
import { AccessStatusBadge, DescriptionSection, InfoSection } from "./farm-info";
import { canCreateFarms, canManage } from "./farm-text";

// Only the cards near the visible part of the page are drawn, for people with thousands of
// farms. The columns follow the screen's container breakpoints (@xl, @4xl).
const columnsFor = (width: number) => (width >= 896 ? 3 : width >= 576 ? 2 : 1);

export function FarmsScreen() {
  const farms = useFarmStore((state) => state.farms);
  const selectedFarm = useFarmStore((state) => state.selectedFarm);
  const isLoading = useFarmStore((state) => state.isLoading);
  const setSelectedFarm = useFarmStore((state) => state.setSelectedFarm);

  if (isLoading) return <LoadingView text="Loading farms..." className="min-h-[60vh]" />;

  const mayCreate = canCreateFarms(farms);

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <Breadcrumb items={[{ label: "Dashboard", to: "/dashboard" }, { label: "Farms" }]} />

      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Farms</h1>
          <p className="text-muted-foreground">Manage your farms and view farm details</p>
        </div>
        {mayCreate && (
          <CreateFarmDialog>
            <Button>
              <Plus aria-hidden="true" />
              Add Farm
            </Button>
          </CreateFarmDialog>
        )}
      </div>

      {farms.length === 0 ? (
        <Card>
          <CardContent>
            <EmptyState
              icon={Building}
              title="No farms found"
              text="You don't have access to any farms yet. Create your first farm to get started."
              action={
                <CreateFarmDialog>
                  <Button>
                    <Plus aria-hidden="true" />
                    Create Your First Farm
                  </Button>
                </CreateFarmDialog>
              }
            />
          </CardContent>
        </Card>
      ) : (
        <WindowedGrid
          items={farms}
          getKey={(farm) => farm.id}
          columnsFor={columnsFor}
          estimateRowHeight={220}
          aria-label="Farms"
          renderItem={(farm) => (
            <FarmCard
              farm={farm}
              selected={selectedFarm?.id === farm.id}
              onSelect={() => setSelectedFarm(farm)}
            />
          )}
        />
      )}

      {selectedFarm && <SelectedFarmDetails farm={selectedFarm} />}
    </div>
  );
}

function FarmCard({
  farm,
  selected,
  onSelect,
}: {
  farm: Farm;
  selected: boolean;
  onSelect: () => void;
}) {
  const navigate = useNavigate();

  // Dialogs render in a portal but their events still bubble through this card; only clicks on
  // the card's own surface select it, and its buttons stop the click themselves.
  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    if (event.currentTarget.contains(event.target as Node)) onSelect();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget && (event.key === "Enter" || event.key === " ")) {
      event.preventDefault();
      onSelect();
    }
  };
  const stop = (event: MouseEvent) => event.stopPropagation();

  return (
    <Card
      role="group"
      aria-label={farm.name}
      aria-current={selected ? "true" : undefined}
      tabIndex={0}
      onClick={onClick}
      onKeyDown={onKeyDown}
      className={cn(
        "cursor-pointer gap-4 transition-shadow outline-none hover:shadow-md focus-visible:ring-[3px] focus-visible:ring-ring/50",
        selected && "ring-2 ring-primary",
      )}
    >
      <CardHeader>
        <div className="flex items-start justify-between gap-2">
          <div className="min-w-0 flex-1">
            <CardTitle className="truncate text-lg" title={farm.name}>
              {farm.name}
            </CardTitle>
            {farm.location && (
              <p className="mt-1 flex min-w-0 items-center gap-1 text-sm text-muted-foreground">
                <MapPin className="size-3.5 shrink-0" aria-hidden="true" />
                <span className="truncate">{farm.location}</span>
              </p>
            )}
          </div>
          <PermissionBadge permission={farm.permissions.permissionType} />
        </div>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        {farm.description && (
          <p className="line-clamp-2 text-sm text-muted-foreground">{farm.description}</p>
        )}
        <div className="flex flex-col gap-0.5 text-xs text-muted-foreground">
          <span>Created {formatDisplayDate(farm.createdAt)}</span>
          <span>Access granted {formatDisplayDate(farm.permissions.grantedAt)}</span>
        </div>
      </CardContent>
      <CardFooter className="mt-auto justify-between gap-2">
        <div>{selected && <Badge>Selected</Badge>}</div>
        <div className="flex items-center gap-1">
          <Button
            variant="ghost"
            size="icon"
            aria-label={`View details of ${farm.name}`}
            title="View details"
            onClick={(event) => {
              stop(event);
              navigate(`/farms/${farm.id}`);
            }}
          >
            <Eye />
          </Button>
          {canManage(farm) && (
            <EditFarmDialog
              farm={farm}
              trigger={
                <Button
                  variant="ghost"
                  size="icon"
                  aria-label={`Edit ${farm.name}`}
                  title="Edit farm"
                  onClick={stop}
                >
                  <Pencil />
                </Button>
              }
            />
          )}
        </div>
      </CardFooter>
    </Card>
  );
}

function SelectedFarmDetails({ farm }: { farm: Farm }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle className="break-words">{farm.name} - Details</CardTitle>
        <CardDescription>Detailed information about the selected farm</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-6">
        <div className="grid gap-6 @xl:grid-cols-2">
          <InfoSection title="Basic Information">
            <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
              <dt className="text-muted-foreground">Name:</dt>
              <dd className="min-w-0 break-words">{farm.name}</dd>
              {farm.location && (
                <>
                  <dt className="text-muted-foreground">Location:</dt>
                  <dd className="min-w-0 break-words">{farm.location}</dd>
                </>
              )}
              <dt className="text-muted-foreground">Created:</dt>
              <dd>{formatDisplayDate(farm.createdAt)}</dd>
              <dt className="text-muted-foreground">Last Updated:</dt>
              <dd>{formatDisplayDate(farm.updatedAt)}</dd>
            </dl>
          </InfoSection>
          <InfoSection title="Your Access">
            <dl className="grid grid-cols-[auto_1fr] items-center gap-x-3 gap-y-1 text-sm">
              <dt className="text-muted-foreground">Permission:</dt>
              <dd>
                <PermissionBadge permission={farm.permissions.permissionType} />
              </dd>
              <dt className="text-muted-foreground">Granted:</dt>
              <dd>{formatDisplayDate(farm.permissions.grantedAt)}</dd>
              <dt className="text-muted-foreground">Status:</dt>
              <dd>
                <AccessStatusBadge farm={farm} />
              </dd>
            </dl>
          </InfoSection>
        </div>
        {farm.description && <DescriptionSection description={farm.description} />}
      </CardContent>
    </Card>
  );
}
