// Small presentation rules shared by the farm screens.
import type { Farm } from "@/state/farm-store";

/** "crop" -> "Crop". */
export function capitalize(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** Owners and managers may edit a farm and its settings. */
export function canManage(farm: Farm): boolean {
  const type = farm.permissions.permissionType;
  return type === "OWNER" || type === "MANAGER";
}

/** New farms may be added by anyone who owns a listed farm, or who has no farms at all. */
export function canCreateFarms(farms: Farm[]): boolean {
  return farms.length === 0 || farms.some((farm) => farm.permissions.permissionType === "OWNER");
}

export function isActivePermission(farm: Farm): boolean {
  return Number(farm.permissions.isActive) === 1;
}

const longDate = new Intl.DateTimeFormat("en-US", {
  month: "long",
  day: "numeric",
  year: "numeric",
});

/** "January 5, 2025" in local time; unreadable input is shown as it is. */
export function formatLongDisplayDate(value: string | null | undefined): string {
  if (!value) return "";
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? value : longDate.format(date);
}
