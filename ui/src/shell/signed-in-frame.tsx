import { Suspense } from "react";
import { Outlet, useLocation } from "react-router";
import { AppLayout } from "./app-layout";
import { LoadingView } from "./components/spinner";
import { ScreenErrorBoundary } from "./screen-error-boundary";

/**
 * The layout every signed-in route shares, which stays mounted between pages; only the
 * screen's own area waits while its code loads.
 */
export function SignedInFrame() {
  // A failed screen is forgotten once the person goes elsewhere.
  const { pathname } = useLocation();
  return (
    <AppLayout>
      <ScreenErrorBoundary key={pathname}>
        <Suspense fallback={<LoadingView text="Loading..." className="min-h-[60vh]" />}>
          <Outlet />
        </Suspense>
      </ScreenErrorBoundary>
    </AppLayout>
  );
}
