import { cn } from "@/lib/cn";
import { toneClasses, type Tone } from "./badge";

const TONES: Record<string, Tone> = {
  OWNER: "green",
  MANAGER: "blue",
  WORKER: "yellow",
  VIEWER: "grey",
};

/** A farm permission as a small coloured pill: OWNER green, MANAGER blue, WORKER yellow. */
export function PermissionBadge({
  permission,
  className,
}: {
  permission: string | null | undefined;
  className?: string;
}) {
  const text = (permission ?? "").toUpperCase();
  return (
    <span
      className={cn(
        "inline-flex items-center rounded-full px-2 py-0.5 text-xs font-medium",
        toneClasses[TONES[text] ?? "grey"],
        className,
      )}
    >
      {text}
    </span>
  );
}
