// What the farm screens under /farms/:farmId show when the route's farm is not in the list.
import { ArrowLeft, TriangleAlert, type LucideIcon } from "lucide-react";
import type { ReactElement } from "react";
import { Link, useParams } from "react-router";
import { Button } from "@/shell/components/button";
import { NoticeCard } from "@/shell/components/empty-state";
import { LoadingView } from "@/shell/components/spinner";
import { useFarmStore, type Farm } from "@/state/farm-store";

/** A notice in place of a farm screen, with a link back. */
export function FarmNotice({
  icon,
  title,
  text,
  backTo,
  backLabel,
}: {
  icon: LucideIcon;
  title: string;
  text: string;
  backTo: string;
  backLabel: string;
}) {
  return (
    <div className="p-4 md:p-6">
      <NoticeCard
        icon={icon}
        title={title}
        text={text}
        action={
          <Button asChild>
            <Link to={backTo}>
              <ArrowLeft aria-hidden="true" />
              {backLabel}
            </Link>
          </Button>
        }
      />
    </div>
  );
}

/**
 * The farm the route's :farmId names, and what to show while there is none: the loading view
 * while the list loads, "Farm not found" after.
 */
export function useRouteFarm(): { farm: Farm | undefined; missing: ReactElement } {
  const { farmId } = useParams();
  const farm = useFarmStore((state) => state.farms.find((entry) => entry.id === farmId));
  const isLoading = useFarmStore((state) => state.isLoading);
  const missing = isLoading ? (
    <LoadingView text="Loading farm..." className="min-h-[60vh]" />
  ) : (
    <FarmNotice
      icon={TriangleAlert}
      title="Farm not found"
      text="The farm you're looking for doesn't exist or you don't have access to it."
      backTo="/farms"
      backLabel="Back to Farms"
    />
  );
  return { farm, missing };
}
