import { Check, ChevronDown, Plus, Search, Settings } from "lucide-react";
import { useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { cn } from "@/lib/cn";
import { CreateFarmDialog } from "@/screens/farms/create-farm-dialog";
import { useFarmStore, type Farm } from "@/state/farm-store";
import { Button } from "./components/button";
import { Popover, PopoverContent, PopoverTrigger } from "./components/popover";
import { SidebarGroup, SidebarGroupContent, SidebarGroupLabel } from "./components/sidebar";

/** Creating farms is for owners, and for anyone who has no farm yet. */
export function canCreateFarms(farms: Farm[]): boolean {
  return farms.length === 0 || farms.some((farm) => farm.permissions.permissionType === "OWNER");
}

// Every option has the same height, so the list lays out (and scrolls to) any of thousands
// without measuring them.
const ROW = 44;
const VISIBLE_ROWS = 8;
const OVERSCAN = 4;

/** Farms whose name or location contains every word typed, in the store's order. */
export function matchFarms(farms: readonly Farm[], query: string): readonly Farm[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return farms;
  return farms.filter((farm) => {
    const text = `${farm.name} ${farm.location ?? ""}`.toLowerCase();
    return words.every((word) => text.includes(word));
  });
}

/**
 * The sidebar's farm picker: a button showing the current farm that opens a searchable list.
 * Only the options in view are in the page, so a person with thousands of farms pays for a
 * screenful on every screen, not for all of them.
 */
export function FarmSwitcher() {
  const navigate = useNavigate();
  const farms = useFarmStore((state) => state.farms);
  const selectedFarm = useFarmStore((state) => state.selectedFarm);
  const isLoading = useFarmStore((state) => state.isLoading);
  const setSelectedFarm = useFarmStore((state) => state.setSelectedFarm);
  const [open, setOpen] = useState(false);
  const listId = useId();

  const placeholder = isLoading
    ? "Loading farms..."
    : farms.length === 0
      ? "No farms available"
      : "Select a farm";
  const disabled = isLoading || farms.length === 0;

  const openWithArrows = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (!disabled && (event.key === "ArrowDown" || event.key === "ArrowUp")) {
      event.preventDefault();
      setOpen(true);
    }
  };

  return (
    <SidebarGroup>
      <SidebarGroupLabel>Current Farm</SidebarGroupLabel>
      <SidebarGroupContent className="flex flex-col gap-2">
        <div className="flex items-center gap-2">
          <Popover open={open} onOpenChange={setOpen}>
            <PopoverTrigger asChild disabled={disabled}>
              <button
                type="button"
                role="combobox"
                aria-label="Current farm"
                aria-expanded={open}
                aria-haspopup="listbox"
                aria-controls={open ? listId : undefined}
                onKeyDown={openWithArrows}
                className="flex h-9 min-w-0 flex-1 items-center justify-between gap-2 rounded-md border border-input bg-background px-3 py-2 text-left text-sm shadow-xs outline-none focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:cursor-not-allowed disabled:opacity-50 dark:bg-input/30"
              >
                <span className={cn("truncate", !selectedFarm && "text-muted-foreground")}>
                  {selectedFarm?.name ?? placeholder}
                </span>
                <ChevronDown aria-hidden="true" className="size-4 shrink-0 opacity-50" />
              </button>
            </PopoverTrigger>
            <PopoverContent align="start" className="w-72 max-w-[calc(100vw-2rem)] p-0">
              <FarmPicker
                listId={listId}
                farms={farms}
                selectedId={selectedFarm?.id ?? null}
                onPick={(farm) => {
                  setSelectedFarm(farm);
                  setOpen(false);
                }}
              />
            </PopoverContent>
          </Popover>
          {selectedFarm && (
            <Button
              variant="outline"
              size="icon"
              aria-label="Farm settings"
              title="Farm settings"
              onClick={() => navigate(`/farms/${selectedFarm.id}/settings`)}
            >
              <Settings />
            </Button>
          )}
        </div>
        {canCreateFarms(farms) && (
          <CreateFarmDialog>
            <Button variant="outline" className="w-full bg-background">
              <Plus />
              Add Farm
            </Button>
          </CreateFarmDialog>
        )}
      </SidebarGroupContent>
    </SidebarGroup>
  );
}

function FarmPicker({
  listId,
  farms,
  selectedId,
  onPick,
}: {
  listId: string;
  farms: readonly Farm[];
  selectedId: string | null;
  onPick: (farm: Farm) => void;
}) {
  const [query, setQuery] = useState("");
  const matches = useMemo(() => matchFarms(farms, query), [farms, query]);
  const [active, setActive] = useState(() =>
    Math.max(
      0,
      farms.findIndex((farm) => farm.id === selectedId),
    ),
  );
  const [scrollTop, setScrollTop] = useState(() => Math.max(0, (active - 2) * ROW));
  const list = useRef<HTMLDivElement>(null);
  const current = Math.min(active, matches.length - 1);

  const height = Math.min(matches.length, VISIBLE_ROWS) * ROW;
  const first = Math.max(0, Math.floor(scrollTop / ROW) - OVERSCAN);
  const last = Math.min(matches.length, Math.ceil((scrollTop + height) / ROW) + OVERSCAN);

  const moveTo = (index: number) => {
    const next = Math.max(0, Math.min(matches.length - 1, index));
    setActive(next);
    const element = list.current;
    if (!element) return;
    // Keep the active option in view, as a native list box does.
    let top = element.scrollTop;
    if (next * ROW < top) top = next * ROW;
    else if ((next + 1) * ROW > top + height) top = (next + 1) * ROW - height;
    element.scrollTop = top;
    setScrollTop(top);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const steps: Record<string, number> = {
      ArrowDown: 1,
      ArrowUp: -1,
      PageDown: VISIBLE_ROWS - 1,
      PageUp: -(VISIBLE_ROWS - 1),
    };
    if (event.key in steps) {
      event.preventDefault();
      moveTo(current + steps[event.key]);
    } else if (event.key === "Enter" && current >= 0) {
      event.preventDefault();
      onPick(matches[current]);
    } else if ((event.key === "Home" || event.key === "End") && event.ctrlKey) {
      event.preventDefault();
      moveTo(event.key === "Home" ? 0 : matches.length - 1);
    }
  };

  const optionId = (index: number) => `${listId}-${index}`;

  return (
    <div className="flex flex-col">
      <div className="flex items-center gap-2 border-b px-3">
        <Search aria-hidden="true" className="size-4 shrink-0 opacity-50" />
        <input
          autoFocus
          type="text"
          role="combobox"
          aria-label="Search farms"
          aria-autocomplete="list"
          aria-expanded="true"
          aria-controls={listId}
          aria-activedescendant={current >= 0 ? optionId(current) : undefined}
          placeholder="Search farms..."
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setActive(0);
            setScrollTop(0);
            if (list.current) list.current.scrollTop = 0;
          }}
          onKeyDown={onKeyDown}
          className="h-10 w-full min-w-0 bg-transparent text-sm outline-none placeholder:text-muted-foreground"
        />
      </div>
      {matches.length === 0 ? (
        <p role="status" className="px-3 py-6 text-center text-sm text-muted-foreground">
          No farms match "{query}"
        </p>
      ) : (
        <div
          ref={list}
          id={listId}
          role="listbox"
          aria-label="Farms"
          className="overflow-y-auto p-1"
          style={{ height: height + 8 }}
          onScroll={(event) => setScrollTop(event.currentTarget.scrollTop)}
        >
          <div className="relative" style={{ height: matches.length * ROW }}>
            {matches.slice(first, last).map((farm, offset) => {
              const index = first + offset;
              const selected = farm.id === selectedId;
              return (
                <div
                  key={farm.id}
                  id={optionId(index)}
                  role="option"
                  aria-selected={selected}
                  aria-setsize={matches.length}
                  aria-posinset={index + 1}
                  onPointerMove={() => current !== index && setActive(index)}
                  onClick={() => onPick(farm)}
                  className={cn(
                    "absolute inset-x-0 flex cursor-default items-center gap-2 rounded-sm py-1 pr-8 pl-2 text-sm select-none",
                    index === current && "bg-accent text-accent-foreground",
                  )}
                  style={{ top: index * ROW, height: ROW }}
                >
                  <span className="flex min-w-0 flex-col">
                    <span className="truncate">{farm.name}</span>
                    {farm.location && (
                      <span className="truncate text-xs text-muted-foreground">
                        {farm.location}
                      </span>
                    )}
                  </span>
                  {selected && (
                    <Check aria-hidden="true" className="absolute right-2 size-4 shrink-0" />
                  )}
                </div>
              );
            })}
          </div>
        </div>
      )}
    </div>
  );
}
