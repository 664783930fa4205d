import { Toaster as Sonner } from "sonner";
import { resolveTheme, useTheme } from "./theme";

export const TOAST_DURATION_MS = 4000;

/** The one toast area of the interface: bottom right, three at a time, about four seconds. */
export function Toaster() {
  const { theme } = useTheme();
  return (
    <Sonner
      theme={resolveTheme(theme)}
      position="bottom-right"
      visibleToasts={3}
      duration={TOAST_DURATION_MS}
      richColors
      closeButton
    />
  );
}
