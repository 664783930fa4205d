import type { ReactNode } from "react";
import { Navigate } from "react-router";
import { useAuthStore } from "@/state/auth-store";
import { LoadingView } from "./components/spinner";

/** Keeps signed-out people on the sign-in screen. */
export function AuthGuard({ children }: { children: ReactNode }) {
  const user = useAuthStore((state) => state.user);
  const isLoading = useAuthStore((state) => state.isLoading);
  if (isLoading) return <LoadingView text="Loading..." className="h-svh" />;
  if (!user) return <Navigate to="/login" replace />;
  return <>{children}</>;
}
