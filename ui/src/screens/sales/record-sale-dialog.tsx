import { useEffect, useState, type FormEvent } from "react";
import { toast } from "sonner";
import { db, type InventoryRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { SelectField } from "@/shell/components/select-field";
import { Spinner } from "@/shell/components/spinner";
import { Textarea } from "@/shell/components/textarea";
import { useFarmStore } from "@/state/farm-store";
import { CustomerPicker } from "./customer-picker";
import { PAYMENT_METHODS, PAYMENT_TERMS, currencyCode, estimatedTotal, money } from "./sale-rules";
import { formatQuantity } from "@/lib/format";

interface SaleForm {
  productId: string;
  /** A customer chosen from the type-ahead; empty while the name is only typed. */
  customerId: string;
  saleDate: string;
  quantity: string;
  unitPrice: string;
  customerName: string;
  customerContact: string;
  customerAddress: string;
  paymentTerms: string;
  paymentMethod: string;
  discountPercentage: string;
  taxPercentage: string;
  notes: string;
}

const freshForm = (): SaleForm => ({
  productId: "",
  customerId: "",
  saleDate: todayLocal(),
  quantity: "",
  unitPrice: "",
  customerName: "",
  customerContact: "",
  customerAddress: "",
  paymentTerms: "immediate",
  paymentMethod: "cash",
  discountPercentage: "0",
  taxPercentage: "0",
  notes: "",
});

const optionalText = (text: string) => text.trim() || undefined;

export interface RecordSaleDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSaleRecorded?: () => void;
}

export function RecordSaleDialog({ open, onOpenChange, onSaleRecorded }: RecordSaleDialogProps) {
  const farm = useFarmStore((state) => state.selectedFarm);
  const [form, setForm] = useState<SaleForm>(freshForm);
  const [items, setItems] = useState<InventoryRow[]>([]);
  const [currency, setCurrency] = useState("GHS");
  const [recording, setRecording] = useState(false);

  useEffect(() => {
    if (!open) return;
    setForm(freshForm());
    setItems([]);
    if (!farm) return;
    let current = true;
    Promise.all([
      db.getInventoryByFarm(farm.id),
      db.getOrCreateFarmSettings(farm.id),
      db.getFarmInvoicing(farm.id).catch(() => null),
    ])
      .then(([loaded, settings, invoicing]) => {
        if (!current) return;
        setItems(loaded.filter((item) => item.quantity > 0));
        setCurrency(currencyCode(settings.currency));
        const terms = invoicing?.default_payment_terms;
        if (terms && PAYMENT_TERMS.some((option) => option.value === terms)) {
          setForm((previous) => ({ ...previous, paymentTerms: terms }));
        }
      })
      .catch((error: unknown) => {
        console.error("Error loading inventory products:", error);
        if (current) toast.error("Failed to load inventory products");
      });
    return () => {
      current = false;
    };
  }, [open, farm]);

  const product = items.find((item) => item.id === form.productId) ?? null;
  const set = (field: keyof SaleForm, value: string) =>
    setForm((current) => ({ ...current, [field]: value }));
  const chooseProduct = (id: string) => {
    const chosen = items.find((item) => item.id === id);
    setForm((current) => ({
      ...current,
      productId: id,
      quantity: "",
      unitPrice: chosen ? String(chosen.unit_cost ?? 0) : current.unitPrice,
    }));
  };
  const setOpen = (next: boolean) => {
    if (!recording) onOpenChange(next);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!farm) return;
    if (!product) {
      toast.error("Please select a product");
      return;
    }
    const quantity = parseFloat(form.quantity);
    if (Number.isNaN(quantity) || quantity <= 0) {
      toast.error("Please enter a valid quantity greater than 0");
      return;
    }
    if (quantity > product.quantity) {
      toast.error(
        `Insufficient stock. Only ${formatQuantity(product.quantity, product.unit)} available.`,
      );
      return;
    }
    const unitPrice = parseFloat(form.unitPrice);
    if (Number.isNaN(unitPrice) || unitPrice < 0) {
      toast.error("Please enter a valid unit price");
      return;
    }
    if (!form.customerName.trim()) {
      toast.error("Please enter customer name");
      return;
    }
    if (!form.saleDate) {
      toast.error("Please enter the sale date");
      return;
    }
    const percentages: [string, string][] = [
      ["Discount", form.discountPercentage],
      ["Tax", form.taxPercentage],
    ];
    for (const [label, text] of percentages) {
      const value = parseFloat(text) || 0;
      if (value < 0 || value > 100) {
        toast.error(`${label} must be between 0 and 100%`);
        return;
      }
    }
    setRecording(true);
    try {
      await db.recordSale(farm.id, {
        crop_cycle_id:
          product.crop_cycle_id ?? (farm.farmType === "livestock" ? "livestock" : "general"),
        inventory_id: product.id,
        quantity,
        unit: product.unit,
        unit_price: unitPrice,
        currency,
        quality_grade: product.quality_grade || "standard",
        packaging_type: product.packaging_type || "bulk",
        sale_date: form.saleDate,
        // Stored trimmed; the stock movement names the customer as typed.
        customer_name: form.customerName,
        customer_contact: optionalText(form.customerContact),
        customer_address: optionalText(form.customerAddress),
        payment_terms: form.paymentTerms,
        payment_method: form.paymentMethod,
        discount_percentage: parseFloat(form.discountPercentage) || 0,
        tax_percentage: parseFloat(form.taxPercentage) || 0,
        commission_percentage: 0,
        notes: optionalText(form.notes),
        customer_id: form.customerId || undefined,
      });
      toast.success("Sale recorded successfully!");
      setRecording(false);
      onSaleRecorded?.();
      onOpenChange(false);
    } catch (error) {
      console.error("Error recording sale:", error);
      toast.error("Failed to record sale transaction");
      setRecording(false);
    }
  };

  const showPreview = form.quantity !== "" && form.unitPrice !== "";
  const preview = estimatedTotal(
    form.quantity,
    form.unitPrice,
    form.discountPercentage,
    form.taxPercentage,
  );

  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent className="sm:max-w-2xl">
        <form onSubmit={submit} className="grid gap-4" noValidate aria-label="Record New Sale">
          <DialogHeader>
            <DialogTitle>Record New Sale</DialogTitle>
            <DialogDescription>
              Enter customer and transaction details. This will automatically deduct stock from
              inventory.
            </DialogDescription>
          </DialogHeader>

          <div className="grid gap-4 sm:grid-cols-2">
            <SelectField
              className="sm:col-span-2"
              label="Select Product *"
              value={form.productId}
              placeholder="Choose inventory item"
              disabled={recording}
              options={items.map((item) => ({
                value: item.id,
                label: `${item.product_name} (${formatQuantity(item.quantity, item.unit)} available)`,
              }))}
              onChange={chooseProduct}
            />
            <FormField label="Sale Date *">
              <Input
                type="date"
                value={form.saleDate}
                disabled={recording}
                onChange={(event) => set("saleDate", event.target.value)}
              />
            </FormField>
            <FormField label={product ? `Quantity * (${product.unit})` : "Quantity *"}>
              <Input
                type="number"
                inputMode="decimal"
                step="any"
                min="0"
                value={form.quantity}
                placeholder={product ? `Max ${product.quantity}` : "0.00"}
                disabled={recording}
                onChange={(event) => set("quantity", event.target.value)}
              />
            </FormField>
            <FormField label={`Unit Price (${currency}) *`}>
              <Input
                type="number"
                inputMode="decimal"
                step="any"
                min="0"
                value={form.unitPrice}
                placeholder="0.00"
                disabled={recording}
                onChange={(event) => set("unitPrice", event.target.value)}
              />
            </FormField>
            {farm && (
              <CustomerPicker
                farmId={farm.id}
                value={form.customerName}
                disabled={recording}
                onType={(name) =>
                  setForm((current) => ({ ...current, customerName: name, customerId: "" }))
                }
                onChoose={(customer) =>
                  setForm((current) => ({
                    ...current,
                    customerId: customer.id,
                    customerName: customer.name,
                    customerContact: customer.contact ?? "",
                    customerAddress: customer.address ?? current.customerAddress,
                  }))
                }
              />
            )}
            <FormField label="Customer Contact">
              <Input
                value={form.customerContact}
                placeholder="e.g. +233 24 000 0000"
                disabled={recording}
                onChange={(event) => set("customerContact", event.target.value)}
              />
            </FormField>
            <FormField label="Delivery Address">
              <Input
                value={form.customerAddress}
                placeholder="e.g. Accra, Ghana"
                disabled={recording}
                onChange={(event) => set("customerAddress", event.target.value)}
              />
            </FormField>
            <SelectField
              label="Payment Terms"
              value={form.paymentTerms}
              options={PAYMENT_TERMS}
              disabled={recording}
              onChange={(value) => set("paymentTerms", value)}
            />
            <SelectField
              label="Payment Method"
              value={form.paymentMethod}
              options={PAYMENT_METHODS}
              disabled={recording}
              onChange={(value) => set("paymentMethod", value)}
            />
            <FormField label="Discount (%)">
              <Input
                type="number"
                inputMode="decimal"
                step="any"
                min="0"
                max="100"
                value={form.discountPercentage}
                disabled={recording}
                onChange={(event) => set("discountPercentage", event.target.value)}
              />
            </FormField>
            <FormField label="Tax (%)">
              <Input
                type="number"
                inputMode="decimal"
                step="any"
                min="0"
                max="100"
                value={form.taxPercentage}
                disabled={recording}
                onChange={(event) => set("taxPercentage", event.target.value)}
              />
            </FormField>
            <FormField label="Notes" className="sm:col-span-2">
              <Textarea
                rows={3}
                value={form.notes}
                placeholder="Any additional details or special agreements..."
                disabled={recording}
                onChange={(event) => set("notes", event.target.value)}
              />
            </FormField>
          </div>

          {showPreview && (
            <p
              role="status"
              className="flex flex-wrap items-center justify-between gap-2 rounded-md border bg-muted/40 p-3 text-sm"
            >
              <span className="text-muted-foreground">Estimated Total (incl. discount & tax):</span>
              <span className="text-base font-bold">{money(preview, currency)}</span>
            </p>
          )}

          <DialogFooter>
            <Button variant="outline" onClick={() => setOpen(false)} disabled={recording}>
              Cancel
            </Button>
            <Button type="submit" disabled={recording}>
              {recording ? (
                <>
                  <Spinner />
                  Recording...
                </>
              ) : (
                "Record Sale"
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
