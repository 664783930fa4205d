import { useLayoutEffect, type ReactNode } from "react";
import { Navigate } from "react-router";
import { ChangePasswordStep, RecoveryCodeStep } from "@/screens/accounts/account-steps";
import { useAuthStore } from "@/state/auth-store";
import { LoadingView } from "./components/spinner";
import { dismissSignInShell } from "./shell-handoff";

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
  if (recoveryCode) return <RecoveryCodeStep code={recoveryCode} />;
  if (mustChangePassword) return <ChangePasswordStep userId={user.id} />;
  return <>{children}</>;
}
