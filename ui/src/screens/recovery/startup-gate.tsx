import {
  lazy,
  Suspense,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { db, type StartupState, type UpgradeProgress } from "@/lib/db";
import { LoadingView } from "@/shell/components/spinner";
import { dismissSignInShell } from "@/shell/shell-handoff";
import { UpgradeProgressView } from "./upgrade-progress";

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

/** Nearly every start answers sooner; one that does not may be updating an older file. */
const PROGRESS_DELAY_MS = 1000;
const PROGRESS_POLL_MS = 400;

/** The host's schema update under way while `waiting`, asked after a second and then polled. */
function useUpgradeProgress(waiting: boolean): UpgradeProgress | null {
  const [progress, setProgress] = useState<UpgradeProgress | null>(null);
  useEffect(() => {
    if (!waiting) {
      setProgress(null);
      return;
    }
    let stopped = false;
    let timer = 0;
    const poll = () => {
      db.getUpgradeProgress()
        .then((answer) => {
          if (!stopped) setProgress(answer.active ? answer : null);
        })
        .catch((error: unknown) => {
          console.error("Error reading the update progress:", error);
        })
        .finally(() => {
          if (!stopped) timer = window.setTimeout(poll, PROGRESS_POLL_MS);
        });
    };
    timer = window.setTimeout(poll, PROGRESS_DELAY_MS);
    return () => {
      stopped = true;
      window.clearTimeout(timer);
    };
  }, [waiting]);
  return progress;
}

/**
 * Shows the recovery screen instead of `children` once the host says the database awaits a
 * decision or could not be brought up to this version, and the progress of that update while it
 * takes more than a moment. Until it answers, `children` show: nearly every start is a ready one, and the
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

  const progress = useUpgradeProgress(state === null);
  const deciding = state !== null && state.mode !== "ready";
  useLayoutEffect(() => {
    if (deciding || progress) dismissSignInShell();
  }, [deciding, progress]);

  if (progress) return <UpgradeProgressView progress={progress} />;
  if (deciding) {
    return (
      <Suspense fallback={<LoadingView text="Loading..." className="h-svh" />}>
        <RecoveryScreen state={state} />
      </Suspense>
    );
  }
  return <>{children}</>;
}
