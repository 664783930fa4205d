import { FileDown, Printer } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";
import { failureText } from "@/lib/errors";
import { canSavePdfDirectly, printPage, revealInFolder, savePageAsPdf } from "@/lib/print";
import { Button } from "@/shell/components/button";
import { Spinner } from "@/shell/components/spinner";
import { pdfBaseName } from "./trace-logic";

/** Print the lot report; in the desktop window also write it straight to a PDF file. */
export function ReportActions({ fileName }: { fileName: string }) {
  const [saving, setSaving] = useState(false);

  const savePdf = async () => {
    setSaving(true);
    try {
      const saved = await savePageAsPdf(pdfBaseName(fileName));
      if (saved) {
        toast.success("Lot report saved as PDF successfully", {
          description: saved.path,
          action: {
            label: "Open folder",
            onClick: () => {
              revealInFolder(saved.path).catch((error: unknown) =>
                console.error("Error opening folder:", error),
              );
            },
          },
        });
      }
    } catch (error) {
      console.error("Error saving lot report PDF:", error);
      toast.error("Failed to save lot report as PDF", { description: failureText(error) });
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
