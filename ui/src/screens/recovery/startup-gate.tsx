import { useEffect, useState, type ReactNode } from "react";
import { db, type StartupState } from "@/lib/db";
import { LoadingView } from "@/shell/components/spinner";
import { RecoveryScreen } from "./recovery-screen";

/** Shows the recovery screen instead of `children` while the database awaits a decision. */
export function StartupGate({ children }: { children: ReactNode }) {
  const [state, setState] = useState<StartupState | null>(null);

  useEffect(() => {
    db.getStartupState()
      .then(setState)
      .catch((error: unknown) => {
        // A host that cannot say is treated as ready: the screens report their own failures.
        console.error("Error reading the start-up state:", error);
        setState({ mode: "ready" });
      });
  }, []);

  if (state === null) return <LoadingView text="Loading..." className="h-svh" />;
  if (state.mode !== "ready") return <RecoveryScreen state={state} />;
  return <>{children}</>;
}
