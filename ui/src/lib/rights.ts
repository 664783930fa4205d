// What the signed-in account's role lets it do on the selected farm. The host holds every call to
// the same rights (its one table of rights); these only decide which controls a screen offers.
import { useFarmStore } from "@/state/farm-store";

export type Right = "read" | "fieldWork" | "manage" | "own";

const RANK: Record<string, number> = { VIEWER: 0, WORKER: 1, MANAGER: 2, OWNER: 3 };
const LEAST: Record<Right, number> = { read: 0, fieldWork: 1, manage: 2, own: 3 };

/** VIEWER reads; WORKER adds field work (task status, crop records, harvests, stock movements,
 *  animal updates); MANAGER runs the farm and its people below manager; OWNER everything. */
export function roleAllows(role: string | null | undefined, right: Right): boolean {
  const rank = role ? (RANK[role] ?? 0) : -1;
  return rank >= LEAST[right];
}

/** The roles `role` may give or take away: an owner any but OWNER, a manager those below it. */
export function grantableRoles(role: string | null | undefined): string[] {
  if (role === "OWNER") return ["MANAGER", "WORKER", "VIEWER"];
  if (role === "MANAGER") return ["WORKER", "VIEWER"];
  return [];
}

/** The selected farm's answer for one right. */
export function useFarmRight(right: Right): boolean {
  return useFarmStore((state) => roleAllows(state.selectedFarm?.permissions.permissionType, right));
}
