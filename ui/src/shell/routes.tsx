import { Navigate, Outlet, Route, Routes } from "react-router";
import { SignInScreen } from "@/screens/accounts/sign-in-screen";
import { FarmDetailsScreen } from "@/screens/farms/farm-details-screen";
import { FarmSettingsScreen } from "@/screens/farms/farm-settings-screen";
import { FarmsScreen } from "@/screens/farms/farms-screen";
import { InventoryItemScreen } from "@/screens/inventory/inventory-item-screen";
import { InventoryScreen } from "@/screens/inventory/inventory-screen";
import { SalesScreen } from "@/screens/sales/sales-screen";
import { UserSettingsScreen } from "@/screens/settings/user-settings-screen";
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
  const crops = <PlaceholderScreen title="Crops" />;
  return (
    <Routes>
      <Route path="/login" element={<SignInScreen />} />
      <Route element={<SignedInFrame />}>
        <Route path="/dashboard" element={<PlaceholderScreen title="Dashboard" />} />
        <Route path="/farms" element={<FarmsScreen />} />
        <Route path="/farms/:farmId" element={<FarmDetailsScreen />} />
        <Route path="/farms/:farmId/settings" element={<FarmSettingsScreen />} />
        <Route path="/farms/:farmId/crops" element={crops} />
        <Route
          path="/farms/:farmId/crops/:cropId"
          element={<PlaceholderScreen title="Crop Cycle" />}
        />
        <Route path="/workers" element={<PlaceholderScreen title="Workers" />} />
        <Route path="/tasks" element={<PlaceholderScreen title="Tasks" />} />
        <Route path="/inventory" element={<InventoryScreen />} />
        <Route path="/inventory/:itemId" element={<InventoryItemScreen />} />
        <Route path="/equipment" element={<PlaceholderScreen title="Equipment" />} />
        <Route path="/expenses" element={<PlaceholderScreen title="Expenses" />} />
        <Route path="/settings" element={<UserSettingsScreen />} />
        <Route path="/crops" element={crops} />
        <Route path="/livestock" element={<PlaceholderScreen title="Livestock" />} />
        <Route path="/sales" element={<SalesScreen />} />
      </Route>
      <Route path="/" element={<Navigate to="/dashboard" replace />} />
    </Routes>
  );
}
