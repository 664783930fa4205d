// Shows its children only when the signed-in account's role on the selected farm allows the right.
import type { ReactNode } from "react";
import { useFarmRight, type Right } from "@/lib/rights";

export function Allowed({ right, children }: { right: Right; children: ReactNode }) {
  return useFarmRight(right) ? <>{children}</> : null;
}
