// The farm's invoicing details in farm settings: who the seller is on its invoices.
import { useCallback, useEffect, useState } from "react";
import { db, type FarmInvoicing, type FarmInvoicingChanges } from "@/lib/db";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { ChoiceField } from "@/shell/components/settings-controls";
import { Textarea } from "@/shell/components/textarea";
import { PAYMENT_TERMS } from "@/screens/sales/sale-rules";

type Field = Exclude<keyof FarmInvoicingChanges, "default_payment_terms">;
type InvoicingForm = Record<Field | "default_payment_terms", string>;

const EMPTY: InvoicingForm = {
  business_name: "",
  address: "",
  phone: "",
  email: "",
  tax_number: "",
  payment_details: "",
  invoice_prefix: "INV",
  default_payment_terms: "immediate",
  footer_note: "",
};

const FIELDS: { key: Field; label: string; placeholder?: string; long?: boolean }[] = [
  {
    key: "business_name",
    label: "Business Name",
    placeholder: "Shown as the seller; the farm name when empty",
  },
  { key: "phone", label: "Phone" },
  { key: "email", label: "E-mail" },
  { key: "tax_number", label: "Tax Number" },
  { key: "invoice_prefix", label: "Invoice Prefix", placeholder: "INV" },
  { key: "address", label: "Address", long: true },
  {
    key: "payment_details",
    label: "Payment Details",
    placeholder: "Bank account or mobile money number",
    long: true,
  },
  {
    key: "footer_note",
    label: "Footer Note",
    placeholder: "e.g. Thank you for your business",
    long: true,
  },
];

function formOf(stored: FarmInvoicing): InvoicingForm {
  const form = { ...EMPTY };
  for (const key of Object.keys(EMPTY) as (keyof InvoicingForm)[]) {
    form[key] = stored[key] ?? "";
  }
  return form;
}

export interface InvoicingSettings {
  form: InvoicingForm;
  set: (key: keyof InvoicingForm, value: string) => void;
  /** Saves when anything changed; throws the host's refusal. */
  save: () => Promise<void>;
}

export function useInvoicingSettings(farmId: string): InvoicingSettings {
  const [form, setForm] = useState<InvoicingForm>(EMPTY);
  const [saved, setSaved] = useState<InvoicingForm>(EMPTY);

  useEffect(() => {
    let current = true;
    db.getFarmInvoicing(farmId)
      .then((stored) => {
        if (!current) return;
        setForm(formOf(stored));
        setSaved(formOf(stored));
      })
      .catch((error: unknown) => console.error("Error loading invoicing details:", error));
    return () => {
      current = false;
    };
  }, [farmId]);

  const set = useCallback(
    (key: keyof InvoicingForm, value: string) =>
      setForm((previous) => ({ ...previous, [key]: value })),
    [],
  );
  const save = async () => {
    const changes: FarmInvoicingChanges = {};
    for (const key of Object.keys(form) as (keyof InvoicingForm)[]) {
      if (form[key] !== saved[key])
        changes[key] = key === "invoice_prefix" ? form[key].trim() : form[key];
    }
    if (Object.keys(changes).length === 0) return;
    const stored = await db.saveFarmInvoicing(farmId, changes);
    setForm(formOf(stored));
    setSaved(formOf(stored));
  };
  return { form, set, save };
}

export function InvoicingFields({ settings }: { settings: InvoicingSettings }) {
  const { form, set } = settings;
  const example = `${form.invoice_prefix.trim() ? `${form.invoice_prefix.trim()}-` : ""}${new Date().getFullYear()}-0001`;
  return (
    <div className="grid items-start gap-4 @xl:grid-cols-2">
      {FIELDS.map((field) => (
        <FormField
          key={field.key}
          label={field.label}
          className={field.long ? "@xl:col-span-2" : undefined}
          description={
            field.key === "invoice_prefix" ? `Next invoices read like ${example}` : undefined
          }
        >
          {field.long ? (
            <Textarea
              rows={2}
              value={form[field.key]}
              placeholder={field.placeholder}
              onChange={(event) => set(field.key, event.target.value)}
            />
          ) : (
            <Input
              value={form[field.key]}
              placeholder={field.placeholder}
              onChange={(event) => set(field.key, event.target.value)}
            />
          )}
        </FormField>
      ))}
      <ChoiceField
        label="Default Payment Terms"
        value={form.default_payment_terms}
        options={PAYMENT_TERMS}
        onChange={(value) => set("default_payment_terms", value)}
      />
    </div>
  );
}
