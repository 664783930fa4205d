import { keepsCrops, keepsLivestock } from "@/lib/farm-kinds";
import {
  Building2,
  Banknote,
  FileChartColumn,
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
import { useEffect, type ReactNode } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { useAuthStore } from "@/state/auth-store";
import { useFarmStore, type Farm } from "@/state/farm-store";
import { AlertsBell } from "./alerts/alerts-bell";
import { useDailyAlertReminder } from "./alerts/daily-reminder";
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
  useMediaQuery,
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
  { title: "Expenses", icon: Banknote, url: "/expenses" },
  { title: "Sales", icon: Receipt, url: "/sales" },
  { title: "Reports", icon: FileChartColumn, url: "/reports" },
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

// Screens reached under another item's address that belong to a section of their own.
const SECTION_OF: [RegExp, string][] = [[/^\/farms\/[^/]+\/crops(\/|$)/, "/crops"]];

/** The address of the item to highlight for `pathname`: its section, else the item it lies under. */
export function activeNavUrl(pathname: string, items: NavItem[]): string | null {
  const urls = items.map((item) => item.url);
  for (const [pattern, url] of SECTION_OF) {
    if (pattern.test(pathname) && urls.includes(url)) return url;
  }
  return urls.find((url) => pathname === url || pathname.startsWith(`${url}/`)) ?? null;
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
  const active = activeNavUrl(pathname, items);
  return (
    <SidebarGroup>
      <SidebarGroupLabel>{label}</SidebarGroupLabel>
      <SidebarGroupContent>
        <SidebarMenu>
          {items.map((item) => (
            <SidebarMenuItem key={item.url}>
              <SidebarMenuButton asChild isActive={item.url === active}>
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
  const farmShown = !useMediaQuery("(max-width: 767px)");
  const selectedFarm = useFarmStore((state) => state.selectedFarm);
  return (
    <header className="flex h-14 shrink-0 items-center gap-2 border-b bg-background px-2 sm:px-4">
      {isMobile && <SidebarTrigger className="-ml-1" />}
      <HeaderSearch />
      <div className="ml-auto flex items-center gap-1">
        {selectedFarm && farmShown && (
          <div className="mr-2 flex min-w-0 items-center gap-2 text-sm">
            <Building2 className="size-4 shrink-0 text-muted-foreground" />
            <span className="max-w-48 truncate font-medium">{selectedFarm.name}</span>
            <PermissionBadge permission={selectedFarm.permissions.permissionType} />
          </div>
        )}
        <ThemeToggle />
        <AlertsBell />
        <UserMenu />
      </div>
    </header>
  );
}

/** The frame of every signed-in screen. */
export function AppLayout({ children }: { children: ReactNode }) {
  const user = useAuthStore((state) => state.user);
  const fetchFarms = useFarmStore((state) => state.fetchFarms);
  const selectedFarm = useFarmStore((state) => state.selectedFarm);

  useEffect(() => {
    if (user) void fetchFarms();
  }, [user, fetchFarms]);

  useDailyAlertReminder(user?.id ?? null, selectedFarm?.id ?? null, selectedFarm?.name ?? "");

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
