import { FileDown, FolderOpen, Printer } from "lucide-react";
import { useEffect, useState } from "react";
import type { SaleRow } from "@/lib/db";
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
import { invoiceNumber } from "./sale-rules";

const FALLBACK_PRODUCT = "Farm Produce";

export interface InvoiceDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  sale: SaleRow | null;
}

export function InvoiceDialog({ open, onOpenChange, sale }: InvoiceDialogProps) {
  const farm = useFarmStore((state) => state.selectedFarm);
  const [productName, setProductName] = useState(FALLBACK_PRODUCT);
  const [saving, setSaving] = useState(false);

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

  if (!sale) return null;
  const number = invoiceNumber(sale);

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

  const view = <InvoiceView sale={sale} farm={farm} productName={productName} />;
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
        </div>
        <div className="rounded-md border bg-card p-4 sm:p-6">{view}</div>
        {open && <PrintOnly>{view}</PrintOnly>}
      </DialogContent>
    </Dialog>
  );
}
