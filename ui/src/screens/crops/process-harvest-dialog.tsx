import { Loader2, Package } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";
import { toast } from "sonner";
import { db, type CropCycle, type HarvestData, type RepackagingInput } from "@/lib/db";
import { cn } from "@/lib/cn";
import { failureText } from "@/lib/errors";
import { currencySymbol, formatCurrency, formatQuantity } from "@/lib/format";
import { Badge } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { stickyFooterClasses } from "@/shell/components/dialog-form";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { Switch } from "@/shell/components/switch";
import { Textarea } from "@/shell/components/textarea";
import { useFarmStore } from "@/state/farm-store";
import { todayLocal } from "@/lib/dates";
import {
  CLASSIFICATIONS,
  PACKAGE_UNITS,
  PACKAGING_MATERIALS,
  PACKAGING_TYPES,
  SALES_CHANNELS,
} from "./harvest-options";
import { OptionSelect } from "./option-select";
import { packageCount } from "./record-logic";

interface Repack {
  package_size: string;
  package_unit: string;
  packaging_type: string;
  packaging_material: string;
  packaging_cost_per_unit: string;
  labor_hours: string;
  labor_cost: string;
  waste_quantity: string;
  repackaging_location: string;
  quality_control_notes: string;
}

const REPACK_DEFAULTS: Repack = {
  package_size: "50",
  package_unit: "kg",
  packaging_type: "bags",
  packaging_material: "plastic",
  packaging_cost_per_unit: "0",
  labor_hours: "0",
  labor_cost: "0",
  waste_quantity: "0",
  repackaging_location: "",
  quality_control_notes: "",
};

/** Typed text as a number: unreadable counts as 0. */
const numberOf = (text: string) => {
  const value = Number(text);
  return Number.isFinite(value) ? value : 0;
};
const optionalNumber = (text: string) => (text.trim() === "" ? null : numberOf(text));
const optionalInteger = (text: string) => {
  const value = optionalNumber(text);
  return value === null ? null : Math.trunc(value);
};

/** The harvest data of a cycle harvested earlier, for "Process Harvest". */
export function harvestFromCycle(cycle: CropCycle): HarvestData {
  return {
    quantity: cycle.yield_actual ?? 0,
    unit: cycle.yield_unit,
    quality_grade: "good",
    harvest_date: cycle.actual_harvest_date || todayLocal(),
    notes: cycle.notes ?? "",
  };
}

export function productNameOf(cycle: CropCycle): string {
  const name = cycle.name || cycle.cycle_name || "Unknown Crop";
  return cycle.variety ? `${name} (${cycle.variety})` : name;
}

/**
 * Takes a harvest into stock: the batch, an optional repackaging run, the stock item and its
 * first movement are stored in one step.
 */
export function ProcessHarvestDialog({
  open,
  onOpenChange,
  cycle: cycleProp,
  harvest,
  onProcessed,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  cycle: CropCycle;
  harvest: HarvestData;
  onProcessed: () => void;
}) {
  const farmId = useFarmStore((state) => state.selectedFarm?.id ?? null);
  const [cycle, setCycle] = useState(cycleProp);
  const [batchNumber, setBatchNumber] = useState<string | null>(null);
  const [currency, setCurrency] = useState("GHS");
  const [classification, setClassification] = useState("finished_goods");
  const [shelfLife, setShelfLife] = useState("");
  const [channels, setChannels] = useState<string[]>([]);
  const [repackaging, setRepackaging] = useState(false);
  const [repack, setRepack] = useState<Repack>(REPACK_DEFAULTS);
  const [unitCost, setUnitCost] = useState("");
  const [minStock, setMinStock] = useState("");
  const [reorderPoint, setReorderPoint] = useState("");
  const [location, setLocation] = useState("");
  const [notes, setNotes] = useState("");
  const [working, setWorking] = useState(false);

  useEffect(() => setCycle(cycleProp), [cycleProp]);

  useEffect(() => {
    if (!open || !farmId) return;
    let current = true;
    setBatchNumber(null);
    db.nextBatchNumber(cycleProp, harvest.harvest_date)
      .then((number) => current && setBatchNumber(number))
      .catch((error: unknown) => console.error("Error generating batch number:", error));
    db.getOrCreateFarmSettings(farmId)
      .then((settings) => current && setCurrency(settings.currency || "GHS"))
      .catch((error: unknown) => console.error("Error loading farm settings:", error));
    if (!cycleProp.name && cycleProp.crop_type_id) {
      db.lookupCropTypeName(cycleProp.crop_type_id)
        .then((name) => current && name && setCycle((shown) => ({ ...shown, name })))
        .catch((error: unknown) => console.error("Error loading crop type name:", error));
    }
    return () => {
      current = false;
    };
    // The number depends on the cycle, the day and the farm, not on every new cycle object.
  }, [open, cycleProp.id, harvest.harvest_date, farmId]);

  const symbol = currencySymbol(currency);
  const size = numberOf(repack.package_size);
  const packages = packageCount(harvest.quantity, harvest.unit, size, repack.package_unit);
  const setRepackField = (change: Partial<Repack>) =>
    setRepack((current) => ({ ...current, ...change }));
  const chosen = CLASSIFICATIONS.find((entry) => entry.value === classification)!;

  const toggleChannel = (channel: string) =>
    setChannels((current) =>
      current.includes(channel)
        ? current.filter((entry) => entry !== channel)
        : [...current, channel],
    );

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!farmId) return;
    setWorking(true);
    try {
      const run: RepackagingInput | null = repackaging
        ? {
            original_quantity: harvest.quantity,
            original_unit: harvest.unit,
            package_size: size,
            package_unit: repack.package_unit,
            packaging_type: repack.packaging_type,
            packaging_material: repack.packaging_material || null,
            packaging_cost_per_unit: numberOf(repack.packaging_cost_per_unit),
            labor_hours: numberOf(repack.labor_hours),
            labor_cost: numberOf(repack.labor_cost),
            repackaging_location: repack.repackaging_location,
            quality_control_notes: repack.quality_control_notes,
            waste_quantity: numberOf(repack.waste_quantity),
            repackaging_date: harvest.harvest_date,
          }
        : null;
      const productName = productNameOf(cycle);
      const result = await db.processHarvest(
        farmId,
        cycle,
        { ...harvest, quality_grade: harvest.quality_grade || null, notes: harvest.notes || null },
        {
          productName,
          classification,
          salesChannels: channels,
          unitCost: optionalNumber(unitCost) ?? 0,
          location,
          shelfLifeDays: optionalInteger(shelfLife),
          minStockLevel: optionalInteger(minStock),
          reorderPoint: optionalInteger(reorderPoint),
          notes,
          repackaging: run,
        },
      );
      const item = result.inventoryItem;
      toast.success("Harvest processed successfully!", {
        description: run
          ? `${formatQuantity(harvest.quantity, harvest.unit)} repackaged into ${formatQuantity(item.quantity, item.unit)} and added to inventory as ${chosen.title}`
          : `${formatQuantity(item.quantity, item.unit)} of ${productName} added to inventory as ${chosen.title}`,
      });
      onProcessed();
      onOpenChange(false);
    } catch (error) {
      console.error("Error processing harvest:", error);
      toast.error("Failed to process harvest", { description: failureText(error) });
    } finally {
      setWorking(false);
    }
  };

  const ChosenIcon = chosen.icon;
  return (
    <Dialog open={open} onOpenChange={(next) => !working && onOpenChange(next)}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-3xl">
        <form onSubmit={submit} className="grid gap-5">
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <Package aria-hidden="true" className="size-5" />
              Process Harvest
            </DialogTitle>
            <DialogDescription>
              Decide how to handle your harvested {cycle.name ?? ""} and add it to inventory
            </DialogDescription>
          </DialogHeader>

          <section aria-label="Harvest Summary" className="rounded-md border p-3">
            <h3 className="mb-2 text-sm font-medium">Harvest Summary</h3>
            <dl className="grid grid-cols-2 gap-3 text-sm sm:grid-cols-4">
              <Summary label="Crop">
                {cycle.name}
                {cycle.variety ? ` (${cycle.variety})` : ""}
              </Summary>
              <Summary label="Quantity">{formatQuantity(harvest.quantity, harvest.unit)}</Summary>
              <Summary label="Quality Grade">
                {harvest.quality_grade ? (
                  <Badge variant="outline">{harvest.quality_grade}</Badge>
                ) : (
                  "Not specified"
                )}
              </Summary>
              <Summary label="Batch Number">
                <span className="font-mono">{batchNumber ?? "Generating..."}</span>
              </Summary>
            </dl>
          </section>

          <section className="grid gap-3">
            <div>
              <h3 className="font-medium">How do you want to handle this harvest?</h3>
              <p className="text-sm text-muted-foreground">
                Choose the classification that best fits your intended use
              </p>
            </div>
            <div
              role="radiogroup"
              aria-label="Classification"
              className="grid gap-3 sm:grid-cols-2"
            >
              {CLASSIFICATIONS.map((entry) => {
                const Icon = entry.icon;
                const selected = entry.value === classification;
                return (
                  <button
                    key={entry.value}
                    type="button"
                    role="radio"
                    aria-checked={selected}
                    disabled={working}
                    onClick={() => {
                      setClassification(entry.value);
                      setShelfLife(String(entry.shelfLifeDays));
                    }}
                    className={cn(
                      "flex items-start gap-3 rounded-lg border p-3 text-left transition-colors hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none",
                      selected && ["ring-2", entry.ringClass],
                    )}
                  >
                    <Icon
                      aria-hidden="true"
                      className={cn("mt-0.5 size-5 shrink-0", entry.iconClass)}
                    />
                    <span className="grid gap-0.5">
                      <span className="font-medium">{entry.title}</span>
                      <span className="text-xs text-muted-foreground">{entry.description}</span>
                      <span className="text-xs text-muted-foreground">
                        ~{entry.shelfLifeDays} days shelf life
                      </span>
                    </span>
                  </button>
                );
              })}
            </div>
          </section>

          <section className="grid gap-3">
            <div>
              <h3 className="font-medium">Sales Channels</h3>
              <p className="text-sm text-muted-foreground">
                Select where you plan to sell this product
              </p>
            </div>
            <div
              role="group"
              aria-label="Sales Channels"
              className="grid grid-cols-2 gap-2 sm:grid-cols-3"
            >
              {SALES_CHANNELS.map((channel) => {
                const selected = channels.includes(channel.value);
                return (
                  <Button
                    key={channel.value}
                    type="button"
                    variant={selected ? "default" : "outline"}
                    aria-pressed={selected}
                    disabled={working}
                    className="justify-start"
                    onClick={() => toggleChannel(channel.value)}
                  >
                    <span aria-hidden="true">{channel.icon}</span>
                    {channel.label}
                  </Button>
                );
              })}
            </div>
          </section>

          <section className="grid gap-3">
            <div className="flex items-center justify-between gap-3">
              <div>
                <h3 className="font-medium" id="repackaging-heading">
                  Repackaging
                </h3>
                <p className="text-sm text-muted-foreground">
                  Package your harvest into smaller units for sale
                </p>
              </div>
              <Switch
                aria-labelledby="repackaging-heading"
                checked={repackaging}
                onCheckedChange={setRepackaging}
                disabled={working}
              />
            </div>
            {repackaging && (
              <div className="grid gap-4 rounded-md border p-3">
                <div>
                  <h4 className="text-sm font-medium">Repackaging Details</h4>
                  <p className="text-xs text-muted-foreground">
                    Configure how you want to package your{" "}
                    {formatQuantity(harvest.quantity, harvest.unit)} harvest
                  </p>
                </div>
                <div className="grid gap-4 sm:grid-cols-2">
                  <FormField label="Package Size">
                    <Input
                      type="number"
                      step={0.1}
                      min={0.1}
                      value={repack.package_size}
                      disabled={working}
                      onChange={(event) => setRepackField({ package_size: event.target.value })}
                    />
                  </FormField>
                  <FormField label="Package Unit">
                    {(control) => (
                      <OptionSelect
                        control={control}
                        value={repack.package_unit}
                        onChange={(package_unit) => setRepackField({ package_unit })}
                        options={PACKAGE_UNITS}
                        disabled={working}
                      />
                    )}
                  </FormField>
                  <FormField label="Packaging Type">
                    {(control) => (
                      <OptionSelect
                        control={control}
                        value={repack.packaging_type}
                        onChange={(packaging_type) => setRepackField({ packaging_type })}
                        options={PACKAGING_TYPES}
                        disabled={working}
                      />
                    )}
                  </FormField>
                  <FormField label="Material">
                    {(control) => (
                      <OptionSelect
                        control={control}
                        placeholder="Select material"
                        value={repack.packaging_material}
                        onChange={(packaging_material) => setRepackField({ packaging_material })}
                        options={PACKAGING_MATERIALS}
                        disabled={working}
                      />
                    )}
                  </FormField>
                  <NumberField
                    label={`Packaging Cost per Unit (${symbol})`}
                    step={0.01}
                    value={repack.packaging_cost_per_unit}
                    disabled={working}
                    onChange={(packaging_cost_per_unit) =>
                      setRepackField({ packaging_cost_per_unit })
                    }
                  />
                  <NumberField
                    label="Labor Hours"
                    step={0.1}
                    value={repack.labor_hours}
                    disabled={working}
                    onChange={(labor_hours) => setRepackField({ labor_hours })}
                  />
                  <NumberField
                    label={`Labor Cost (${symbol})`}
                    step={0.01}
                    value={repack.labor_cost}
                    disabled={working}
                    onChange={(labor_cost) => setRepackField({ labor_cost })}
                  />
                  <NumberField
                    label={`Expected Waste (${harvest.unit})`}
                    step={0.1}
                    max={harvest.quantity}
                    value={repack.waste_quantity}
                    disabled={working}
                    onChange={(waste_quantity) => setRepackField({ waste_quantity })}
                  />
                  <FormField label="Repackaging Location" className="sm:col-span-2">
                    <Input
                      placeholder="e.g., Packing shed, Warehouse A"
                      value={repack.repackaging_location}
                      disabled={working}
                      onChange={(event) =>
                        setRepackField({ repackaging_location: event.target.value })
                      }
                    />
                  </FormField>
                  <FormField label="Quality Control Notes" className="sm:col-span-2">
                    <Textarea
                      rows={2}
                      placeholder="Any quality control measures or observations during repackaging..."
                      value={repack.quality_control_notes}
                      disabled={working}
                      onChange={(event) =>
                        setRepackField({ quality_control_notes: event.target.value })
                      }
                    />
                  </FormField>
                </div>
                {size > 0 && (
                  <div
                    role="status"
                    aria-label="Repackaging Summary"
                    className="grid gap-1 rounded-md bg-muted/50 p-3 text-sm"
                  >
                    <span className="font-medium">Repackaging Summary</span>
                    {packages === null ? (
                      <span className="text-red-700 dark:text-red-400">
                        A harvest in {harvest.unit} cannot be packed by {repack.package_unit}:
                        choose a package unit of the same kind.
                      </span>
                    ) : (
                      <>
                        <Row label="Total Packages:">{formatQuantity(packages)} packages</Row>
                        <Row label="Package Size:">
                          {formatQuantity(size)} {repack.package_unit} each
                        </Row>
                        <Row label="Total Packaging Cost:">
                          {formatCurrency(
                            packages * numberOf(repack.packaging_cost_per_unit),
                            currency,
                          )}
                        </Row>
                      </>
                    )}
                    <Row label="Unit Price:">Per package (not per {harvest.unit})</Row>
                  </div>
                )}
              </div>
            )}
          </section>

          <section className="grid gap-3">
            <div>
              <h3 className="font-medium">Pricing &amp; Inventory Settings</h3>
              <p className="text-sm text-muted-foreground">
                Set pricing and stock management parameters
              </p>
            </div>
            <div className="grid gap-4 sm:grid-cols-3">
              <NumberField
                label={`Unit Cost (${symbol})`}
                step={0.01}
                placeholder="0.00"
                value={unitCost}
                disabled={working}
                onChange={setUnitCost}
              />
              <NumberField
                label="Min Stock Level"
                placeholder="0"
                value={minStock}
                disabled={working}
                onChange={setMinStock}
              />
              <NumberField
                label="Reorder Point"
                placeholder="0"
                value={reorderPoint}
                disabled={working}
                onChange={setReorderPoint}
              />
            </div>
            <div className="grid gap-4 sm:grid-cols-2">
              <FormField label="Storage Location">
                <Input
                  placeholder="e.g., Cold storage, Barn A, etc."
                  value={location}
                  disabled={working}
                  onChange={(event) => setLocation(event.target.value)}
                />
              </FormField>
              <FormField label="Shelf Life (days)">
                <Input
                  type="number"
                  step={1}
                  value={shelfLife}
                  disabled={working}
                  onChange={(event) => setShelfLife(event.target.value)}
                />
              </FormField>
            </div>
            <FormField label="Processing Notes">
              <Textarea
                rows={3}
                placeholder="Any additional notes about this harvest batch..."
                value={notes}
                disabled={working}
                onChange={(event) => setNotes(event.target.value)}
              />
            </FormField>
          </section>

          <DialogFooter className={stickyFooterClasses}>
            <Button
              type="button"
              variant="outline"
              onClick={() => onOpenChange(false)}
              disabled={working}
            >
              Cancel
            </Button>
            <Button type="submit" disabled={working}>
              {working ? (
                <>
                  <Loader2 aria-hidden="true" className="animate-spin" />
                  Processing...
                </>
              ) : (
                <>
                  <ChosenIcon aria-hidden="true" />
                  Add to Inventory
                </>
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

function NumberField({
  label,
  value,
  onChange,
  step,
  max,
  placeholder,
  disabled,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  step?: number;
  max?: number;
  placeholder?: string;
  disabled: boolean;
}) {
  return (
    <FormField label={label}>
      <Input
        type="number"
        min={0}
        step={step ?? 1}
        max={max}
        placeholder={placeholder}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
      />
    </FormField>
  );
}

function Summary({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="min-w-0">
      <dt className="text-xs text-muted-foreground">{label}</dt>
      <dd className="truncate font-medium">{children}</dd>
    </div>
  );
}

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="flex justify-between gap-2">
      <span className="text-muted-foreground">{label}</span>
      <span>{children}</span>
    </div>
  );
}
