import {
  Beef,
  Banknote,
  Layers,
  Package,
  Receipt,
  RefreshCw,
  Search,
  SquareCheckBig,
  Sprout,
  Tractor,
  User,
  Wheat,
  type LucideIcon,
} from "lucide-react";
import {
  useEffect,
  useId,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type ReactNode,
} from "react";
import { useNavigate } from "react-router";
import { db, type SearchHit, type SearchKind, type SearchResult } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { useFarmStore } from "@/state/farm-store";
import { Button } from "./components/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "./components/dialog";
import { Input } from "./components/input";
import { Spinner } from "./components/spinner";

/** Quiet time after the last key before the farm is searched. */
export const SEARCH_DELAY_MS = 150;
const HITS_PER_GROUP = 5;

const KIND_ICONS: Record<SearchKind, LucideIcon> = {
  stock: Package,
  batch: Layers,
  cycle: Sprout,
  crop_type: Wheat,
  sale: Receipt,
  worker: User,
  task: SquareCheckBig,
  animal: Beef,
  equipment: Tractor,
  expense: Banknote,
};

type SearchState =
  | { state: "idle" }
  | { state: "searching"; query: string }
  | { state: "failed"; query: string; message: string }
  | { state: "done"; result: SearchResult };

/** The farm's records for `text`, searched once typing pauses; stale answers are dropped. */
function useFarmSearch(farmId: string | null, text: string, attempt: number): SearchState {
  const [search, setSearch] = useState<SearchState>({ state: "idle" });
  useEffect(() => {
    const query = text.trim();
    if (!farmId || !query) {
      setSearch({ state: "idle" });
      return;
    }
    let current = true;
    setSearch({ state: "searching", query });
    const timer = window.setTimeout(() => {
      db.searchFarm(farmId, query, HITS_PER_GROUP)
        .then((result) => current && setSearch({ state: "done", result }))
        .catch((error: unknown) => {
          console.error("Error searching farm:", error);
          if (current) setSearch({ state: "failed", query, message: failureText(error) });
        });
    }, SEARCH_DELAY_MS);
    return () => {
      current = false;
      window.clearTimeout(timer);
    };
  }, [farmId, text, attempt]);
  return search;
}

function HitOption({
  hit,
  id,
  active,
  onPick,
  onPoint,
}: {
  hit: SearchHit;
  id: string;
  active: boolean;
  onPick: () => void;
  onPoint: () => void;
}) {
  const Icon = KIND_ICONS[hit.kind];
  return (
    <li
      id={id}
      role="option"
      aria-selected={active}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onPick}
      onMouseMove={onPoint}
      className={`flex cursor-pointer items-center gap-3 rounded-md px-2 py-1.5 text-sm ${
        active ? "bg-accent text-accent-foreground" : ""
      }`}
    >
      <Icon aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" />
      <span className="min-w-0 flex-1">
        <span className="block truncate font-medium">{hit.title}</span>
        {hit.detail && (
          <span className="block truncate text-xs text-muted-foreground">{hit.detail}</span>
        )}
      </span>
    </li>
  );
}

function Message({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-3 px-4 py-8 text-center text-sm text-muted-foreground">
      {children}
    </div>
  );
}

export interface SearchPaletteProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Text already typed into the header field. */
  initialText?: string;
}

/** A command palette over the selected farm's records: type, move with the arrows, Enter opens. */
export function SearchPalette({ open, onOpenChange, initialText = "" }: SearchPaletteProps) {
  const navigate = useNavigate();
  const farm = useFarmStore((state) => state.selectedFarm);
  const [text, setText] = useState(initialText);
  const [active, setActive] = useState(0);
  const [attempt, setAttempt] = useState(0);
  const listId = useId();
  const search = useFarmSearch(open ? (farm?.id ?? null) : null, text, attempt);

  useEffect(() => {
    if (open) setText(initialText);
  }, [open, initialText]);

  const groups = search.state === "done" ? search.result.groups : [];
  const hits = useMemo(() => groups.flatMap((group) => group.hits), [groups]);
  useEffect(() => setActive(0), [search]);

  const optionId = (index: number) => `${listId}-hit-${index}`;
  useEffect(() => {
    document.getElementById(optionId(active))?.scrollIntoView({ block: "nearest" });
    // optionId only depends on listId, which never changes.
  }, [active]);

  const pick = (hit: SearchHit | undefined) => {
    if (!hit) return;
    onOpenChange(false);
    navigate(hit.route);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (hits.length === 0) return;
      const step = event.key === "ArrowDown" ? 1 : -1;
      setActive((index) => (index + step + hits.length) % hits.length);
    } else if (event.key === "Home" && hits.length > 0 && event.ctrlKey) {
      event.preventDefault();
      setActive(0);
    } else if (event.key === "End" && hits.length > 0 && event.ctrlKey) {
      event.preventDefault();
      setActive(hits.length - 1);
    } else if (event.key === "Enter") {
      event.preventDefault();
      pick(hits[active]);
    }
  };

  let index = 0;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        showClose={false}
        guardTyped={false}
        sheet={false}
        className="top-[15vh] translate-y-0 gap-0 overflow-hidden p-0 sm:max-w-xl"
      >
        <DialogTitle className="sr-only">Search</DialogTitle>
        <DialogDescription className="sr-only">
          {farm
            ? `Search the records of ${farm.name}. Use the arrow keys to choose and Enter to open.`
            : "Select a farm to search its records."}
        </DialogDescription>
        <div className="relative border-b">
          <Search
            aria-hidden="true"
            className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground"
          />
          <Input
            role="combobox"
            aria-label="Search records"
            aria-expanded={hits.length > 0}
            aria-controls={listId}
            aria-autocomplete="list"
            aria-activedescendant={hits.length > 0 ? optionId(active) : undefined}
            placeholder="Search stock, lots, sales, workers, animals..."
            autoComplete="off"
            spellCheck={false}
            className="h-12 rounded-none border-0 pl-9 shadow-none focus-visible:ring-0"
            value={text}
            onChange={(event) => setText(event.target.value)}
            onKeyDown={onKeyDown}
          />
        </div>
        <div className="max-h-[min(60vh,28rem)] overflow-y-auto p-2" aria-live="polite">
          {!farm ? (
            <Message>Select a farm to search its records.</Message>
          ) : search.state === "idle" ? (
            <Message>
              Type a name, a lot or invoice number, a customer, a tag or a serial number.
            </Message>
          ) : search.state === "searching" && hits.length === 0 ? (
            <Message>
              <Spinner />
              Searching...
            </Message>
          ) : search.state === "failed" ? (
            <Message>
              <span>Search failed: {search.message}</span>
              <Button variant="outline" size="sm" onClick={() => setAttempt((n) => n + 1)}>
                <RefreshCw aria-hidden="true" />
                Try again
              </Button>
            </Message>
          ) : hits.length === 0 ? (
            <Message>No records match “{search.state === "done" && search.result.query}”.</Message>
          ) : null}
          <ul id={listId} role="listbox" aria-label="Search results">
            {groups.map((group) => (
              <li key={group.kind} role="presentation" className="mb-1">
                <p
                  role="presentation"
                  className="px-2 pt-2 pb-1 text-xs font-medium text-muted-foreground"
                >
                  {group.label}
                </p>
                <ul role="group" aria-label={group.label}>
                  {group.hits.map((hit) => {
                    const at = index++;
                    return (
                      <HitOption
                        key={`${hit.kind}-${hit.id}`}
                        hit={hit}
                        id={optionId(at)}
                        active={at === active}
                        onPick={() => pick(hit)}
                        onPoint={() => setActive(at)}
                      />
                    );
                  })}
                </ul>
              </li>
            ))}
          </ul>
        </div>
        <p className="border-t px-3 py-2 text-xs text-muted-foreground">
          <kbd className="font-sans">↑</kbd> <kbd className="font-sans">↓</kbd> to choose,{" "}
          <kbd className="font-sans">Enter</kbd> to open, <kbd className="font-sans">Esc</kbd> to
          close
        </p>
      </DialogContent>
    </Dialog>
  );
}

/** Ctrl+K (Cmd+K on a Mac) from anywhere in the window. */
export function useSearchShortcut(onOpen: () => void) {
  const latest = useRef(onOpen);
  latest.current = onOpen;
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "k") {
        event.preventDefault();
        latest.current();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

/** The header's "Search..." field: clicking or typing into it opens the palette. */
export function HeaderSearch() {
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState("");
  const openWith = (text: string) => {
    setTyped(text);
    setOpen(true);
  };
  useSearchShortcut(() => openWith(""));
  return (
    <div className="relative w-full max-w-sm min-w-0">
      <Search className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input
        type="search"
        placeholder="Search..."
        aria-label="Search"
        aria-haspopup="dialog"
        aria-keyshortcuts="Control+K Meta+K"
        className="pr-14 pl-8"
        value=""
        onChange={(event) => openWith(event.target.value)}
        onClick={() => openWith("")}
        onKeyDown={(event) => {
          if (event.key === "Enter" || event.key === "ArrowDown") {
            event.preventDefault();
            openWith("");
          }
        }}
      />
      <kbd className="pointer-events-none absolute top-1/2 right-2.5 hidden -translate-y-1/2 rounded border bg-muted px-1.5 font-sans text-[0.65rem] text-muted-foreground sm:block">
        Ctrl K
      </kbd>
      <SearchPalette open={open} onOpenChange={setOpen} initialText={typed} />
    </div>
  );
}
