import { lazy, Suspense, useLayoutEffect, type LazyExoticComponent } from "react";
import { Navigate, Route, Routes } from "react-router";
import { SignInScreen } from "@/screens/accounts/sign-in-screen";
import { AuthGuard } from "./auth-guard";
import { LoadingView } from "./components/spinner";
import { ScreenErrorBoundary } from "./screen-error-boundary";
import { dismissSignInShell } from "./shell-handoff";

// Whatever component `lazy` accepts.
type Component = Parameters<typeof lazy>[0] extends () => Promise<{ default: infer T }> ? T : never;

/**
 * A screen loaded with its route: its code (and the charts, tables and date pickers only it
 * uses) stays out of the script the sign-in form waits for. Screens keep their named exports.
 */
function screen<K extends string, M extends Record<K, Component>>(
  load: () => Promise<M>,
  name: K,
): LazyExoticComponent<M[K]> {
  return lazy(async () => ({ default: (await load())[name] }));
}

// The sign-in form is part of the first script; the shell (sidebar, farm switcher, menus)
// comes with the first signed-in page. The guard is not in it, so sending a signed-out
// person to the sign-in form never waits for the shell's code.
const SignedInFrame = screen(() => import("./signed-in-frame"), "SignedInFrame");

function GuardedFrame() {
  return (
    <AuthGuard>
      <SignedInFrame />
    </AuthGuard>
  );
}

// One line here and one Route below per screen.
const CropCycleDetailScreen = screen(
  () => import("@/screens/crops/crop-cycle-detail-screen"),
  "CropCycleDetailScreen",
);
const CropsScreen = screen(() => import("@/screens/crops/crops-screen"), "CropsScreen");
const DashboardScreen = screen(
  () => import("@/screens/dashboard/dashboard-screen"),
  "DashboardScreen",
);
const EquipmentScreen = screen(
  () => import("@/screens/equipment/equipment-screen"),
  "EquipmentScreen",
);
const ExpensesScreen = screen(() => import("@/screens/expenses/expenses-screen"), "ExpensesScreen");
const FarmDetailsScreen = screen(
  () => import("@/screens/farms/farm-details-screen"),
  "FarmDetailsScreen",
);
const FarmSettingsScreen = screen(
  () => import("@/screens/farms/farm-settings-screen"),
  "FarmSettingsScreen",
);
const FarmsScreen = screen(() => import("@/screens/farms/farms-screen"), "FarmsScreen");
const InventoryItemScreen = screen(
  () => import("@/screens/inventory/inventory-item-screen"),
  "InventoryItemScreen",
);
const InventoryScreen = screen(
  () => import("@/screens/inventory/inventory-screen"),
  "InventoryScreen",
);
const LivestockScreen = screen(
  () => import("@/screens/livestock/livestock-screen"),
  "LivestockScreen",
);
const ReportsScreen = screen(() => import("@/screens/reports/reports-screen"), "ReportsScreen");
const SalesScreen = screen(() => import("@/screens/sales/sales-screen"), "SalesScreen");
const ReceivablesRoutes = screen(
  () => import("@/screens/sales/receivables-screens"),
  "ReceivablesRoutes",
);
const TraceRoutes = screen(() => import("@/screens/trace/trace-screens"), "TraceRoutes");
const TasksScreen = screen(() => import("@/screens/workforce/tasks-screen"), "TasksScreen");
const UserSettingsScreen = screen(
  () => import("@/screens/settings/user-settings-screen"),
  "UserSettingsScreen",
);
const WorkersScreen = screen(() => import("@/screens/workforce/workers-screen"), "WorkersScreen");

/** Waits with a full-window spinner while the shell's own code loads. */
export function AppRoutes() {
  return (
    <ScreenErrorBoundary>
      <Suspense fallback={<LoadingView text="Loading..." className="h-svh" />}>
        <ScreenRoutes />
      </Suspense>
    </ScreenErrorBoundary>
  );
}

// An unknown address shows an empty window; the page's static sign-in form goes too.
function NoScreen() {
  useLayoutEffect(dismissSignInShell, []);
  return null;
}

function ScreenRoutes() {
  return (
    <Routes>
      <Route path="/login" element={<SignInScreen />} />
      <Route element={<GuardedFrame />}>
        <Route path="/dashboard" element={<DashboardScreen />} />
        <Route path="/farms" element={<FarmsScreen />} />
        <Route path="/farms/:farmId" element={<FarmDetailsScreen />} />
        <Route path="/farms/:farmId/settings" element={<FarmSettingsScreen />} />
        <Route path="/farms/:farmId/crops" element={<CropsScreen />} />
        <Route path="/farms/:farmId/crops/:cropId" element={<CropCycleDetailScreen />} />
        <Route path="/workers" element={<WorkersScreen />} />
        <Route path="/tasks" element={<TasksScreen />} />
        <Route path="/inventory" element={<InventoryScreen />} />
        <Route path="/inventory/:itemId" element={<InventoryItemScreen />} />
        <Route path="/equipment" element={<EquipmentScreen />} />
        <Route path="/expenses" element={<ExpensesScreen />} />
        <Route path="/settings" element={<UserSettingsScreen />} />
        <Route path="/crops" element={<CropsScreen />} />
        <Route path="/livestock" element={<LivestockScreen />} />
        <Route path="/sales" element={<SalesScreen />} />
        <Route path="/sales/*" element={<ReceivablesRoutes />} />
        <Route path="/trace/*" element={<TraceRoutes />} />
        <Route path="/reports" element={<ReportsScreen />} />
      </Route>
      <Route path="/" element={<Navigate to="/dashboard" replace />} />
      <Route path="*" element={<NoScreen />} />
    </Routes>
  );
}
