import { useEffect, useId, useState, type KeyboardEvent } from "react";
import { db, type CustomerRow } from "@/lib/db";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";

/** Matches offered while typing: enough to choose from, few enough to read. */
const SHOWN = 8;

export interface CustomerPickerProps {
  farmId: string;
  value: string;
  disabled?: boolean;
  /** The name as typed: any earlier choice no longer holds. */
  onType: (name: string) => void;
  onChoose: (customer: CustomerRow) => void;
}

/**
 * The customer name with type-ahead over the farm's customers: arrows move through the matches,
 * Enter chooses one, Escape closes them. A name no customer has makes a new customer on save.
 */
export function CustomerPicker({ farmId, value, disabled, onType, onChoose }: CustomerPickerProps) {
  const listId = useId();
  const [matches, setMatches] = useState<CustomerRow[]>([]);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);

  useEffect(() => {
    const text = value.trim();
    if (!open || !text) {
      setMatches([]);
      return;
    }
    let current = true;
    const timer = setTimeout(() => {
      db.listCustomers(farmId, text)
        .then((found) => {
          if (!current) return;
          setMatches(found.slice(0, SHOWN));
          setActive(-1);
        })
        .catch((error: unknown) => console.error("Error loading customers:", error));
    }, 120);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [farmId, value, open]);

  const choose = (customer: CustomerRow) => {
    onChoose(customer);
    setOpen(false);
    setMatches([]);
  };
  const shown = open && matches.length > 0;

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!shown) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      setActive((index) => (index + step + matches.length) % matches.length);
    } else if (event.key === "Enter" && active >= 0) {
      event.preventDefault();
      choose(matches[active]!);
    } else if (event.key === "Escape") {
      event.stopPropagation();
      setOpen(false);
    }
  };

  return (
    <FormField label="Customer Name *">
      {(control) => (
        <div className="relative">
          <Input
            {...control}
            role="combobox"
            aria-autocomplete="list"
            aria-expanded={shown}
            aria-controls={listId}
            aria-activedescendant={active >= 0 ? `${listId}-${active}` : undefined}
            autoComplete="off"
            value={value}
            placeholder="e.g. Kwame Asante or Accra Fresh Wholesale"
            disabled={disabled}
            onChange={(event) => {
              onType(event.target.value);
              setOpen(true);
            }}
            onKeyDown={onKeyDown}
            onBlur={() => setTimeout(() => setOpen(false), 150)}
          />
          {shown && (
            <ul
              id={listId}
              role="listbox"
              aria-label="Customers"
              className="absolute top-full right-0 left-0 z-50 mt-1 max-h-60 overflow-auto rounded-md border bg-popover p-1 text-sm text-popover-foreground shadow-md"
            >
              {matches.map((customer, index) => (
                <li
                  key={customer.id}
                  id={`${listId}-${index}`}
                  role="option"
                  aria-selected={index === active}
                  className={`cursor-pointer rounded-sm px-2 py-1.5 ${index === active ? "bg-accent text-accent-foreground" : "hover:bg-accent"}`}
                  onMouseDown={(event) => {
                    event.preventDefault();
                    choose(customer);
                  }}
                >
                  <span className="font-medium">{customer.name}</span>
                  {customer.contact && (
                    <span className="text-muted-foreground"> · {customer.contact}</span>
                  )}
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </FormField>
  );
}
