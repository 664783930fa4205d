import { Suspense } from "react";
import { Outlet, useLocation } from "react-router";
import { AppLayout } from "./app-layout";
import { AuthGuard } from "./auth-guard";
import { LoadingView } from "./components/spinner";
import { ScreenErrorBoundary } from "./screen-error-boundary";

/**
 * Every signed-in route shares one guard and one layout, which stay mounted between pages;
 * only the screen's own area waits while its code loads.
 */
export function SignedInFrame() {
  // A failed screen is forgotten once the person goes elsewhere.
  const { pathname } = useLocation();
  return (
    <AuthGuard>
      <AppLayout>
        <ScreenErrorBoundary key={pathname}>
          <Suspense fallback={<LoadingView text="Loading..." className="min-h-[60vh]" />}>
            <Outlet />
          </Suspense>
        </ScreenErrorBoundary>
      </AppLayout>
    </AuthGuard>
  );
}
