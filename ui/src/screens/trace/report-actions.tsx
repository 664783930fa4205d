import { FileDown, Printer } from "lucide-react";
import { useState } from "react";
import { canSavePdfDirectly, printPage } from "@/lib/print";
import { Button } from "@/shell/components/button";
import { savePdfAndTell } from "@/shell/save-pdf";
import { Spinner } from "@/shell/components/spinner";
import { pdfBaseName } from "./trace-logic";

/** Print the lot report; in the desktop window also write it straight to a PDF file. */
export function ReportActions({ fileName }: { fileName: string }) {
  const [saving, setSaving] = useState(false);

  const savePdf = async () => {
    setSaving(true);
    try {
      await savePdfAndTell(pdfBaseName(fileName), false, {
        saved: "Lot report saved as PDF successfully",
        logContext: "Error saving lot report PDF:",
        failed: "Failed to save lot report as PDF",
      });
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex flex-wrap gap-2">
      <Button variant="outline" onClick={printPage}>
        <Printer aria-hidden="true" />
        Print Lot Report
      </Button>
      {canSavePdfDirectly() && (
        <Button variant="outline" disabled={saving} onClick={() => void savePdf()}>
          {saving ? <Spinner /> : <FileDown aria-hidden="true" />}
          Save as PDF
        </Button>
      )}
    </div>
  );
}
