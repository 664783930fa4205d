import { useRef } from "react";
import { BrowserRouter } from "react-router";
import { StartupGate } from "@/screens/recovery/startup-gate";
import { useAuthStore } from "@/state/auth-store";
import { AppRoutes } from "./routes";
import { ThemeProvider } from "./theme";
import { Toaster } from "./toaster";

export function Root() {
  // Started during the first render, not in an effect: the guard renders before any effect runs
  // and must already see the restore in progress, or it would send a signed-in person to /login.
  const started = useRef(false);
  if (!started.current) {
    started.current = true;
    void useAuthStore.getState().initializeAuth();
  }
  return (
    <ThemeProvider defaultTheme="system" storageKey="acrewise-ui-theme">
      <StartupGate>
        <BrowserRouter>
          <AppRoutes />
        </BrowserRouter>
      </StartupGate>
      <Toaster />
    </ThemeProvider>
  );
}
