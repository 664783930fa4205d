import { useEffect, useState, type FormEvent } from "react";
import { toast } from "sonner";
import { db, type SaleRow } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { failureText } from "@/lib/errors";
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
import { PAYMENT_METHODS, invoiceNumber, money } from "./sale-rules";

export interface RecordPaymentDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  sale: SaleRow | null;
  /** What is still owed on the sale. */
  balance: number;
  onRecorded: (sale: SaleRow) => void;
}

/** A payment against one sale: part or all of what is owed, never more. */
export function RecordPaymentDialog({
  open,
  onOpenChange,
  sale,
  balance,
  onRecorded,
}: RecordPaymentDialogProps) {
  const [amount, setAmount] = useState("");
  const [date, setDate] = useState(todayLocal());
  const [method, setMethod] = useState("cash");
  const [note, setNote] = useState("");
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open || !sale) return;
    setAmount(balance > 0 ? balance.toFixed(2) : "");
    setDate(todayLocal());
    setMethod(sale.payment_method || "cash");
    setNote("");
  }, [open, sale, balance]);

  if (!sale) return null;
  const number = invoiceNumber(sale);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const value = parseFloat(amount);
    if (!Number.isFinite(value) || value <= 0) {
      toast.error("Please enter a payment amount greater than 0");
      return;
    }
    if (value > balance + 0.005) {
      toast.error(`Payment is more than the balance due (${money(balance, sale.currency)})`);
      return;
    }
    if (!date) {
      toast.error("Payment date is required");
      return;
    }
    setSaving(true);
    try {
      const updated = await db.recordSalePayment(sale.id, {
        amount: value,
        date,
        method,
        note: note.trim() || undefined,
      });
      toast.success(`Payment recorded for ${number}`);
      onRecorded(updated);
      onOpenChange(false);
    } catch (error) {
      console.error("Error recording payment:", error);
      toast.error("Failed to record payment", { description: failureText(error) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !saving && onOpenChange(next)}>
      <DialogContent className="sm:max-w-md">
        <form onSubmit={submit} noValidate className="grid gap-4" aria-label="Record Payment">
          <DialogHeader>
            <DialogTitle>Record Payment</DialogTitle>
            <DialogDescription>
              {number} · {sale.customer_name} · Balance due {money(balance, sale.currency)}
            </DialogDescription>
          </DialogHeader>
          <FormField label={`Amount (${sale.currency}) *`}>
            <Input
              type="number"
              inputMode="decimal"
              step="any"
              min="0"
              value={amount}
              disabled={saving}
              onChange={(event) => setAmount(event.target.value)}
            />
          </FormField>
          <FormField label="Payment Date *">
            <Input
              type="date"
              value={date}
              disabled={saving}
              onChange={(event) => setDate(event.target.value)}
            />
          </FormField>
          <SelectField
            label="Method"
            value={method}
            options={PAYMENT_METHODS}
            disabled={saving}
            onChange={setMethod}
          />
          <FormField label="Note">
            <Input
              value={note}
              placeholder="e.g. receipt number"
              disabled={saving}
              onChange={(event) => setNote(event.target.value)}
            />
          </FormField>
          <DialogFooter>
            <Button variant="outline" onClick={() => onOpenChange(false)} disabled={saving}>
              Cancel
            </Button>
            <Button type="submit" disabled={saving}>
              {saving ? <Spinner /> : null}
              Record Payment
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
