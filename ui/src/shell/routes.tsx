import { Navigate, Outlet, Route, Routes } from "react-router";
import { SignInScreen } from "@/screens/accounts/sign-in-screen";
import { CropCycleDetailScreen } from "@/screens/crops/crop-cycle-detail-screen";
import { CropsScreen } from "@/screens/crops/crops-screen";
import { FarmDetailsScreen } from "@/screens/farms/farm-details-screen";
import { FarmSettingsScreen } from "@/screens/farms/farm-settings-screen";
import { FarmsScreen } from "@/screens/farms/farms-screen";
import { EquipmentScreen } from "@/screens/equipment/equipment-screen";
import { ExpensesScreen } from "@/screens/expenses/expenses-screen";
import { InventoryItemScreen } from "@/screens/inventory/inventory-item-screen";
import { InventoryScreen } from "@/screens/inventory/inventory-screen";
import { LivestockScreen } from "@/screens/livestock/livestock-screen";
import { SalesScreen } from "@/screens/sales/sales-screen";
import { TraceRoutes } from "@/screens/trace/trace-screens";
import { UserSettingsScreen } from "@/screens/settings/user-settings-screen";
import { TasksScreen } from "@/screens/workforce/tasks-screen";
import { WorkersScreen } from "@/screens/workforce/workers-screen";
import { AppLayout } from "./app-layout";
import { AuthGuard } from "./auth-guard";
import { PlaceholderScreen } from "./placeholder-screen";

/** Every signed-in route shares one guard and one layout, which stay mounted between pages. */
function SignedInFrame() {
  return (
    <AuthGuard>
      <AppLayout>
        <Outlet />
      </AppLayout>
    </AuthGuard>
  );
}

// No catch-all: an unknown address shows an empty window.
export function AppRoutes() {
  return (
    <Routes>
      <Route path="/login" element={<SignInScreen />} />
      <Route element={<SignedInFrame />}>
        <Route path="/dashboard" element={<PlaceholderScreen title="Dashboard" />} />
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
        <Route path="/trace/*" element={<TraceRoutes />} />
      </Route>
      <Route path="/" element={<Navigate to="/dashboard" replace />} />
    </Routes>
  );
}
