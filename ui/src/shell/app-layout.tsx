import { keepsCrops, keepsLivestock } from "@/lib/farm-kinds";
import {
  Bell,
  Building2,
  DollarSign,
  House,
  LogOut,
  Package,
  Receipt,
  Settings,
  SquareCheckBig,
  Tractor,
  User,
  Users,
  Wheat,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { db } from "@/lib/db";
import {
  isPermissionGranted,
  reminderCutoff,
  reminderText,
  requestPermission,
  sendNotification,
} from "@/lib/notifications";
import { useAuthStore } from "@/state/auth-store";
import { useFarmStore, type Farm } from "@/state/farm-store";
import { Button } from "./components/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "./components/dropdown-menu";
import { PermissionBadge } from "./components/permission-badge";
import {
  Sidebar,
  SidebarContent,
  SidebarGroup,
  SidebarGroupContent,
  SidebarGroupLabel,
  SidebarHeader,
  SidebarInset,
  SidebarMenu,
  SidebarMenuButton,
  SidebarMenuItem,
  SidebarProvider,
  SidebarSeparator,
  SidebarTrigger,
  useSidebar,
} from "./components/sidebar";
import { FarmSwitcher } from "./farm-switcher";
import { HeaderSearch } from "./search-palette";
import { ThemeToggle } from "./theme-toggle";

export interface NavItem {
  title: string;
  icon: LucideIcon;
  url: string;
}

const COMMON_ITEMS: NavItem[] = [
  { title: "Dashboard", icon: House, url: "/dashboard" },
  { title: "Farms", icon: Building2, url: "/farms" },
  { title: "Workers", icon: Users, url: "/workers" },
  { title: "Tasks", icon: SquareCheckBig, url: "/tasks" },
  { title: "Inventory", icon: Package, url: "/inventory" },
  { title: "Equipment", icon: Tractor, url: "/equipment" },
  { title: "Expenses", icon: DollarSign, url: "/expenses" },
  { title: "Sales", icon: Receipt, url: "/sales" },
];

const SETTINGS_ITEMS: NavItem[] = [{ title: "Settings", icon: Settings, url: "/settings" }];

/**
 * The navigation for the selected farm: crop farms get "Crops", livestock farms "Livestock",
 * mixed farms both.
 */
export function navigationItems(farm: Pick<Farm, "farmType"> | null): NavItem[] {
  const items = [...COMMON_ITEMS];
  if (keepsCrops(farm?.farmType)) items.push({ title: "Crops", icon: Wheat, url: "/crops" });
  if (keepsLivestock(farm?.farmType)) {
    items.push({ title: "Livestock", icon: Users, url: "/livestock" });
  }
  return items;
}

/** First letters of the first two words of a name, upper case; "U" when nobody is known. */
export function initials(fullName: string | null | undefined): string {
  if (!fullName) return "U";
  return fullName
    .split(" ")
    .map((part) => part.charAt(0))
    .join("")
    .toUpperCase()
    .slice(0, 2);
}

export { canCreateFarms } from "./farm-switcher";

function NavGroup({ label, items }: { label: string; items: NavItem[] }) {
  const { pathname } = useLocation();
  const { isMobile, setOpenMobile } = useSidebar();
  return (
    <SidebarGroup>
      <SidebarGroupLabel>{label}</SidebarGroupLabel>
      <SidebarGroupContent>
        <SidebarMenu>
          {items.map((item) => (
            <SidebarMenuItem key={item.url}>
              <SidebarMenuButton
                asChild
                isActive={pathname === item.url || pathname.startsWith(`${item.url}/`)}
              >
                <Link to={item.url} onClick={() => isMobile && setOpenMobile(false)}>
                  <item.icon />
                  <span>{item.title}</span>
                </Link>
              </SidebarMenuButton>
            </SidebarMenuItem>
          ))}
        </SidebarMenu>
      </SidebarGroupContent>
    </SidebarGroup>
  );
}

function AppSidebar() {
  const selectedFarm = useFarmStore((state) => state.selectedFarm);
  return (
    <Sidebar>
      <SidebarHeader className="p-3">
        <div className="flex items-center gap-3">
          <div className="flex size-9 items-center justify-center rounded-lg bg-green-600 text-white">
            <Tractor className="size-5" />
          </div>
          <div className="flex flex-col leading-tight">
            <span className="font-semibold">Ploverly</span>
            <span className="text-[0.65rem] font-medium tracking-wider text-muted-foreground uppercase">
              Farm Management
            </span>
          </div>
        </div>
      </SidebarHeader>
      <SidebarContent>
        <FarmSwitcher />
        <SidebarSeparator />
        <NavGroup label="Navigation" items={navigationItems(selectedFarm)} />
        <SidebarSeparator />
        <NavGroup label="Settings" items={SETTINGS_ITEMS} />
      </SidebarContent>
    </Sidebar>
  );
}

function UserMenu() {
  const navigate = useNavigate();
  const user = useAuthStore((state) => state.user);
  const logout = useAuthStore((state) => state.logout);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon" aria-label="User menu" className="rounded-full">
          <span className="flex size-8 items-center justify-center rounded-full bg-primary text-xs font-semibold text-primary-foreground">
            {initials(user?.fullName)}
          </span>
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-56">
        <DropdownMenuLabel className="flex flex-col gap-0.5">
          <span className="truncate">{user?.fullName}</span>
          <span className="truncate text-xs font-normal text-muted-foreground">{user?.email}</span>
        </DropdownMenuLabel>
        <DropdownMenuSeparator />
        <DropdownMenuItem onClick={() => navigate("/settings")}>
          <User />
          Profile
        </DropdownMenuItem>
        <DropdownMenuItem onClick={() => navigate("/settings")}>
          <Settings />
          Settings
        </DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuItem onClick={() => void logout()}>
          <LogOut />
          Sign out
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

function Header() {
  const { isMobile } = useSidebar();
  const selectedFarm = useFarmStore((state) => state.selectedFarm);
  return (
    <header className="flex h-14 shrink-0 items-center gap-2 border-b bg-background px-4">
      {isMobile && <SidebarTrigger className="-ml-1" />}
      <HeaderSearch />
      <div className="ml-auto flex items-center gap-1">
        {selectedFarm && !isMobile && (
          <div className="mr-2 flex min-w-0 items-center gap-2 text-sm">
            <Building2 className="size-4 shrink-0 text-muted-foreground" />
            <span className="max-w-48 truncate font-medium">{selectedFarm.name}</span>
            <PermissionBadge permission={selectedFarm.permissions.permissionType} />
          </div>
        )}
        <ThemeToggle />
        <Button variant="ghost" size="icon" aria-label="Notifications" className="size-8">
          <Bell />
        </Button>
        <UserMenu />
      </div>
    </header>
  );
}

/** Tells the person once per selected farm how many tasks are still open. */
function useTaskReminder(farm: Farm | null) {
  const lastNotifiedFarmId = useRef<string | null>(null);
  const farmId = farm?.id ?? null;
  const farmName = farm?.name ?? "";

  useEffect(() => {
    if (!farmId || farmId === lastNotifiedFarmId.current) return;
    void (async () => {
      try {
        let granted = await isPermissionGranted();
        if (!granted) granted = await requestPermission();
        if (!granted) {
          console.log("Notification permission not granted");
          return;
        }
        // The host counts the farm's tasks; years of tasks never cross the channel for this.
        const { summary } = await db.listTasksPage(
          farmId,
          { search: "", status: "all", priority: "all", today: reminderCutoff() },
          0,
          1,
        );
        const body = reminderText(summary.total - summary.completed, summary.overdue);
        if (!body) return;
        lastNotifiedFarmId.current = farmId;
        sendNotification(`Ploverly Farm Management: ${farmName}`, body);
      } catch (error) {
        console.error("Failed to check tasks for notification:", error);
      }
    })();
    // The name only labels the message; a rename must not notify again.
  }, [farmId]);
}

/** The frame of every signed-in screen. */
export function AppLayout({ children }: { children: ReactNode }) {
  const user = useAuthStore((state) => state.user);
  const fetchFarms = useFarmStore((state) => state.fetchFarms);
  const selectedFarm = useFarmStore((state) => state.selectedFarm);

  useEffect(() => {
    if (user) void fetchFarms();
  }, [user, fetchFarms]);

  useTaskReminder(selectedFarm);

  return (
    <SidebarProvider>
      <AppSidebar />
      <SidebarInset>
        <Header />
        <main className="min-h-0 flex-1 overflow-auto">{children}</main>
      </SidebarInset>
    </SidebarProvider>
  );
}
