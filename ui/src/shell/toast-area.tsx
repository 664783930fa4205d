import { Toaster as Sonner } from "sonner";

export const TOAST_DURATION_MS = 4000;

/**
 * The one toast area of the interface: bottom right, three at a time, about four seconds. Toasts
 * follow the operating system's light or dark scheme, not the theme chosen in the app.
 */
export function ToastArea() {
  return (
    <Sonner
      theme="system"
      position="bottom-right"
      visibleToasts={3}
      duration={TOAST_DURATION_MS}
      richColors
      closeButton
    />
  );
}
