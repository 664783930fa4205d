import { Package, Plus, X } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";
import { Badge } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import { formatQuantity, humanize } from "@/lib/format";

/** The stock fields the usage list shows. */
export interface UsageItem {
  id: string;
  product_name: string;
  product_type: string;
  category: string | null;
  quantity: number;
  unit: string;
}

export interface UsageEntry {
  key: string;
  item: UsageItem;
  quantityUsed: string;
  notes: string;
}

export function InventoryUsage({
  items,
  entries,
  onChange,
  disabled,
}: {
  items: UsageItem[];
  entries: UsageEntry[];
  onChange: (entries: UsageEntry[]) => void;
  disabled: boolean;
}) {
  const [chosen, setChosen] = useState("");

  const add = () => {
    const item = items.find((entry) => entry.id === chosen);
    if (!item) return;
    if (entries.some((entry) => entry.item.id === item.id)) {
      toast.error("This item is already added to the usage list");
      return;
    }
    onChange([...entries, { key: crypto.randomUUID(), item, quantityUsed: "", notes: "" }]);
    setChosen("");
  };
  const update = (key: string, change: Partial<UsageEntry>) =>
    onChange(entries.map((entry) => (entry.key === key ? { ...entry, ...change } : entry)));

  return (
    <section className="grid gap-3 rounded-lg border p-4" aria-labelledby="usage-heading">
      <div>
        <h3 id="usage-heading" className="font-medium">
          Inventory Usage
        </h3>
        <p className="text-sm text-muted-foreground">
          Track which inventory items will be used for this crop cycle
        </p>
      </div>
      <div className="flex gap-2">
        <Select value={chosen} onValueChange={setChosen} disabled={disabled}>
          <SelectTrigger aria-label="Inventory item" className="min-w-0 flex-1">
            <SelectValue placeholder="Select inventory item to use..." />
          </SelectTrigger>
          <SelectContent>
            {items.map((item) => (
              <SelectItem
                key={item.id}
                value={item.id}
                description={`${formatQuantity(item.quantity, item.unit)} available`}
              >
                {item.product_name}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <Button type="button" variant="outline" onClick={add} disabled={disabled || !chosen}>
          <Plus aria-hidden="true" />
          Add
        </Button>
      </div>
      {entries.length === 0 ? (
        <div className="flex flex-col items-center gap-1 py-4 text-center text-sm text-muted-foreground">
          <Package className="size-8 opacity-60" aria-hidden="true" />
          <p className="font-medium">No inventory items selected</p>
          <p>Add inventory items that will be used for this crop cycle</p>
        </div>
      ) : (
        <ul className="grid gap-3">
          {entries.map((entry) => (
            <li
              key={entry.key}
              aria-label={entry.item.product_name}
              className="grid gap-3 rounded-md border bg-muted/30 p-3"
            >
              <div className="flex items-center justify-between gap-2">
                <div className="flex min-w-0 items-center gap-2">
                  <span className="truncate font-medium">{entry.item.product_name}</span>
                  <Badge variant="outline">
                    {entry.item.category ?? humanize(entry.item.product_type)}
                  </Badge>
                </div>
                <Button
                  type="button"
                  variant="ghost"
                  size="icon"
                  aria-label={`Remove ${entry.item.product_name}`}
                  onClick={() => onChange(entries.filter((other) => other.key !== entry.key))}
                  disabled={disabled}
                >
                  <X />
                </Button>
              </div>
              <div className="grid items-start gap-3 sm:grid-cols-2">
                <FormField
                  label="Quantity to Use *"
                  description={`Available: ${formatQuantity(entry.item.quantity, entry.item.unit)}`}
                >
                  {(control) => (
                    <div className="flex items-center gap-2">
                      <Input
                        {...control}
                        type="number"
                        step={0.1}
                        min={0}
                        max={entry.item.quantity}
                        placeholder="0.0"
                        value={entry.quantityUsed}
                        disabled={disabled}
                        onChange={(event) =>
                          update(entry.key, { quantityUsed: event.target.value })
                        }
                      />
                      <span className="text-sm text-muted-foreground">{entry.item.unit}</span>
                    </div>
                  )}
                </FormField>
                <FormField label="Usage Notes">
                  <Input
                    placeholder="e.g., For initial planting..."
                    value={entry.notes}
                    disabled={disabled}
                    onChange={(event) => update(entry.key, { notes: event.target.value })}
                  />
                </FormField>
              </div>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
