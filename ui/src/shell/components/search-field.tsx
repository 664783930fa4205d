import { Search } from "lucide-react";
import { cn } from "@/lib/cn";
import { Input } from "./input";

export interface SearchFieldProps {
  /** The accessible name, e.g. "Search inventory". */
  label: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  /** Layout classes for the field's box within its filter row. */
  className?: string;
}

/** A list's search box: the magnifier inside the field, named for screen readers and tests. */
export function SearchField({ label, placeholder, value, onChange, className }: SearchFieldProps) {
  return (
    <div className={cn("relative min-w-0", className)}>
      <Search
        aria-hidden="true"
        className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground"
      />
      <Input
        type="search"
        aria-label={label}
        placeholder={placeholder}
        className="pl-9"
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}
