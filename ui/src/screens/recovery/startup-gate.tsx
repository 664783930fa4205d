import {
  lazy,
  Suspense,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { db, type StartupState } from "@/lib/db";
import { LoadingView } from "@/shell/components/spinner";
import { dismissSignInShell } from "@/shell/shell-handoff";

// Rarely shown, so its code stays out of the script the sign-in form waits for.
const RecoveryScreen = lazy(async () => ({
  default: (await import("./recovery-screen")).RecoveryScreen,
}));

function readStartupState(): Promise<StartupState> {
  return db.getStartupState().catch((error: unknown) => {
    // A host that cannot say is treated as ready: the screens report their own failures.
    console.error("Error reading the start-up state:", error);
    return { mode: "ready" } as StartupState;
  });
}

/**
 * Shows the recovery screen instead of `children` once the host says the database awaits a
 * decision. Until it answers, `children` show: nearly every start is a ready one, and the
 * sign-in form needs nothing from the database to take typing (the host refuses every data call
 * while a decision is pending, so nothing typed meanwhile can write).
 */
export function StartupGate({ children }: { children: ReactNode }) {
  const [state, setState] = useState<StartupState | null>(null);
  // Asked during the first render, beside the session read, not after the first commit.
  const reading = useRef<Promise<StartupState> | null>(null);
  reading.current ??= readStartupState();

  useEffect(() => {
    let current = true;
    void reading.current?.then((answer) => {
      if (current) setState(answer);
    });
    return () => {
      current = false;
    };
  }, []);

  const deciding = state !== null && state.mode !== "ready";
  useLayoutEffect(() => {
    if (deciding) dismissSignInShell();
  }, [deciding]);

  if (deciding) {
    return (
      <Suspense fallback={<LoadingView text="Loading..." className="h-svh" />}>
        <RecoveryScreen state={state} />
      </Suspense>
    );
  }
  return <>{children}</>;
}
