import { Suspense } from "react";
import { Outlet } from "react-router";
import { AppLayout } from "./app-layout";
import { AuthGuard } from "./auth-guard";
import { LoadingView } from "./components/spinner";

/**
 * Every signed-in route shares one guard and one layout, which stay mounted between pages;
 * only the screen's own area waits while its code loads.
 */
export function SignedInFrame() {
  return (
    <AuthGuard>
      <AppLayout>
        <Suspense fallback={<LoadingView text="Loading..." className="min-h-[60vh]" />}>
          <Outlet />
        </Suspense>
      </AppLayout>
    </AuthGuard>
  );
}
