import { Suspense } from "react";
import { Outlet, useLocation } from "react-router";
import { AppLayout } from "./app-layout";
import { LoadingView } from "./components/spinner";
import { TooltipProvider } from "./components/tooltip";
import { ScreenErrorBoundary } from "./screen-error-boundary";

/**
 * The layout every signed-in route shares, which stays mounted between pages; only the
 * screen's own area waits while its code loads. Tooltips are for signed-in screens only, so their
 * code stays out of the script the sign-in form waits for.
 */
export function SignedInFrame() {
  // A failed screen is forgotten once the person goes elsewhere.
  const { pathname } = useLocation();
  return (
    <TooltipProvider delayDuration={300}>
      <AppLayout>
        <ScreenErrorBoundary key={pathname}>
          <Suspense fallback={<LoadingView text="Loading..." className="min-h-[60vh]" />}>
            <Outlet />
          </Suspense>
        </ScreenErrorBoundary>
      </AppLayout>
    </TooltipProvider>
  );
}
