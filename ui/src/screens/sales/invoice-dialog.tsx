import { FileDown, FolderOpen, HandCoins, Printer } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import type { FarmInvoicing, SalePaymentRow, SaleRow } from "@/lib/db";
import { db } from "@/lib/db";
import { canSavePdfDirectly, printPage } from "@/lib/print";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { PrintOnly } from "@/shell/components/print-only";
import { savePdfAndTell } from "@/shell/save-pdf";
import { Spinner } from "@/shell/components/spinner";
import { useFarmStore } from "@/state/farm-store";
import { InvoiceView } from "./invoice-view";
import { RecordPaymentDialog } from "./record-payment-dialog";
import { invoiceNumber, money, paidAmount, saleAmount } from "./sale-rules";

const FALLBACK_PRODUCT = "Farm Produce";

export interface InvoiceDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  sale: SaleRow | null;
  /** Told when a payment changed the sale, so the list can read it again. */
  onSaleChanged?: (sale: SaleRow) => void;
}

export function InvoiceDialog({ open, onOpenChange, sale, onSaleChanged }: InvoiceDialogProps) {
  const farm = useFarmStore((state) => state.selectedFarm);
  const [productName, setProductName] = useState(FALLBACK_PRODUCT);
  const [saving, setSaving] = useState(false);
  const [invoicing, setInvoicing] = useState<FarmInvoicing | null>(null);
  const [payments, setPayments] = useState<SalePaymentRow[]>([]);
  const [shown, setShown] = useState<SaleRow | null>(sale);
  const [paying, setPaying] = useState(false);

  useEffect(() => setShown(sale), [sale]);

  const loadPayments = useCallback(async (saleId: string) => {
    try {
      setPayments(await db.listSalePayments(saleId));
    } catch (error) {
      console.error("Error loading payments:", error);
    }
  }, []);

  useEffect(() => {
    setPayments([]);
    if (!open || !sale) return;
    void loadPayments(sale.id);
    let current = true;
    db.getFarmInvoicing(sale.farm_id)
      .then((details) => {
        if (current) setInvoicing(details);
      })
      .catch((error: unknown) => console.error("Error loading invoicing details:", error));
    return () => {
      current = false;
    };
  }, [open, sale, loadPayments]);

  useEffect(() => {
    setProductName(FALLBACK_PRODUCT);
    if (!open || !sale?.inventory_id) return;
    let current = true;
    db.getInventoryItem(sale.inventory_id)
      .then((item) => {
        if (current && item?.product_name) setProductName(item.product_name);
      })
      .catch((error: unknown) => console.error("Error loading invoice product:", error));
    return () => {
      current = false;
    };
  }, [open, sale?.inventory_id]);

  if (!sale || !shown) return null;
  const number = invoiceNumber(shown);
  const paid = paidAmount(shown, payments);
  const balance = Math.max(0, saleAmount(shown) - paid);

  const savePdf = async (chooseFolder: boolean) => {
    if (!canSavePdfDirectly()) {
      printPage();
      return;
    }
    setSaving(true);
    try {
      await savePdfAndTell(number, chooseFolder, {
        saved: "Invoice saved as PDF successfully",
        logContext: "Error saving invoice PDF:",
        failed: "Failed to save invoice as PDF",
      });
    } finally {
      setSaving(false);
    }
  };

  const view = (
    <InvoiceView
      sale={shown}
      farm={farm}
      productName={productName}
      invoicing={invoicing}
      paid={paid}
    />
  );
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-3xl">
        <DialogHeader className="pr-8">
          <DialogTitle>Invoice {number}</DialogTitle>
          <DialogDescription>Print the invoice or save it as a PDF file.</DialogDescription>
        </DialogHeader>
        <div className="flex flex-wrap gap-2">
          <Button onClick={printPage}>
            <Printer aria-hidden="true" />
            Print Invoice
          </Button>
          <Button variant="outline" disabled={saving} onClick={() => void savePdf(false)}>
            {saving ? <Spinner /> : <FileDown aria-hidden="true" />}
            Save as PDF
          </Button>
          {canSavePdfDirectly() && (
            <Button variant="outline" disabled={saving} onClick={() => void savePdf(true)}>
              <FolderOpen aria-hidden="true" />
              Save as PDF to…
            </Button>
          )}
          {balance > 0.005 && (
            <Button variant="outline" onClick={() => setPaying(true)}>
              <HandCoins aria-hidden="true" />
              Record Payment
            </Button>
          )}
        </div>
        {payments.length > 0 && (
          <ul aria-label="Payments" className="flex flex-col gap-1 text-sm">
            {payments.map((payment) => (
              <li key={payment.id} className="flex flex-wrap justify-between gap-2">
                <span>
                  {payment.payment_date}
                  {payment.method ? ` · ${payment.method.replace(/_/g, " ")}` : ""}
                  {payment.note ? ` · ${payment.note}` : ""}
                </span>
                <span className="font-medium tabular-nums">
                  {money(payment.amount, shown.currency)}
                </span>
              </li>
            ))}
          </ul>
        )}
        <div className="rounded-md border bg-card p-4 sm:p-6">{view}</div>
        {open && <PrintOnly>{view}</PrintOnly>}
        <RecordPaymentDialog
          open={paying}
          onOpenChange={setPaying}
          sale={shown}
          balance={balance}
          onRecorded={(updated) => {
            setShown(updated);
            void loadPayments(updated.id);
            onSaleChanged?.(updated);
          }}
        />
      </DialogContent>
    </Dialog>
  );
}
