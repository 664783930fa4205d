import { lazy, Suspense, useLayoutEffect, type ReactNode } from "react";
import { Navigate } from "react-router";
import { useAuthStore } from "@/state/auth-store";
import { LoadingView } from "./components/spinner";
import { dismissSignInShell } from "./shell-handoff";

// Rare steps with the security panel, the toast library and the theme menu behind them: they
// stay out of the script the sign-in form waits for.
const RecoveryCodeStep = lazy(async () => ({
  default: (await import("@/screens/accounts/account-steps")).RecoveryCodeStep,
}));
const ChangePasswordStep = lazy(async () => ({
  default: (await import("@/screens/accounts/account-steps")).ChangePasswordStep,
}));

/**
 * Keeps signed-out people on the sign-in screen, and a signed-in account on its recovery code
 * and a required password change until it has passed them.
 */
export function AuthGuard({ children }: { children: ReactNode }) {
  const user = useAuthStore((state) => state.user);
  const isLoading = useAuthStore((state) => state.isLoading);
  const recoveryCode = useAuthStore((state) => state.recoveryCode);
  const mustChangePassword = useAuthStore((state) => state.mustChangePassword);
  // The page's static sign-in form stays up while this only redirects to the real one.
  useLayoutEffect(() => {
    if (isLoading || user) dismissSignInShell();
  }, [isLoading, user]);
  if (isLoading) return <LoadingView text="Loading..." className="h-svh" />;
  if (!user) return <Navigate to="/login" replace />;
  if (recoveryCode || mustChangePassword) {
    return (
      <Suspense fallback={<LoadingView text="Loading..." className="h-svh" />}>
        {recoveryCode ? (
          <RecoveryCodeStep code={recoveryCode} />
        ) : (
          <ChangePasswordStep userId={user.id} />
        )}
      </Suspense>
    );
  }
  return <>{children}</>;
}
