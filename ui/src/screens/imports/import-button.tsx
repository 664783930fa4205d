// "Import" beside a screen's add button: opens the spreadsheet import on that screen's records.
import { Upload } from "lucide-react";
import { useState } from "react";
import type { ImportKind } from "@/lib/db";
import { Button } from "@/shell/components/button";
import { ImportDialog } from "./import-dialog";

export function ImportButton({
  farmId,
  kind,
  onImported,
}: {
  farmId: string;
  kind: ImportKind;
  onImported: () => void;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button variant="outline" onClick={() => setOpen(true)}>
        <Upload aria-hidden="true" />
        Import
      </Button>
      {open && (
        <ImportDialog
          farmId={farmId}
          initialKind={kind}
          onClose={() => setOpen(false)}
          onImported={onImported}
        />
      )}
    </>
  );
}
