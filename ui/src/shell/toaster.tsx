import { lazy, Suspense } from "react";

// The toast library loads beside the first screen, not before it: nothing toasts before the
// page has answered a click.
const ToastArea = lazy(async () => ({ default: (await import("./toast-area")).ToastArea }));

/** The one toast area of the interface (see `ToastArea`). */
export function Toaster() {
  return (
    <Suspense fallback={null}>
      <ToastArea />
    </Suspense>
  );
}
