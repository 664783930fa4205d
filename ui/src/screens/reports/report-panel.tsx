import { Download, FileDown, Printer } from "lucide-react";
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { toast } from "sonner";
import { cn } from "@/lib/cn";
import { formatDisplayDate } from "@/lib/format";
import { failureText } from "@/lib/errors";
import { canSavePdfDirectly, printPage } from "@/lib/print";
import { revealFile, saveTextFile } from "@/lib/save-file";
import { Button } from "@/shell/components/button";
import { LoadErrorCard } from "@/shell/components/load-error-card";
import { PrintOnly } from "@/shell/components/print-only";
import { LoadingView, Spinner } from "@/shell/components/spinner";
import { savePdfAndTell } from "@/shell/save-pdf";
import { pdfBaseName } from "@/screens/trace/trace-logic";
import type { Period } from "./report-period";

/** What every period report tab is given. */
export interface ReportTabProps {
  farmId: string;
  farmName: string;
  /** Null while the picked period is not a valid one. */
  period: Period | null;
  /** The period as printed. */
  covers: string;
}

export type Loaded<T> =
  | { state: "idle" }
  | { state: "loading" }
  | { state: "failed"; error: unknown }
  | { state: "found"; value: T };

/**
 * Reads a report whenever `load` changes (null: nothing to read, e.g. while the period is not
 * valid). A failure is logged and toasted, and kept for the screen to offer "Try again".
 */
export function useReport<T>(load: (() => Promise<T>) | null, what: string) {
  const [loaded, setLoaded] = useState<Loaded<T>>({ state: "idle" });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    if (!load) {
      setLoaded({ state: "idle" });
      return;
    }
    let current = true;
    setLoaded({ state: "loading" });
    load().then(
      (value) => current && setLoaded({ state: "found", value }),
      (error: unknown) => {
        if (!current) return;
        console.error(`Error loading ${what}:`, error);
        toast.error(`Failed to load ${what}`, { description: failureText(error) });
        setLoaded({ state: "failed", error });
      },
    );
    return () => {
      current = false;
    };
  }, [load, what, attempt]);
  const retry = useCallback(() => setAttempt((value) => value + 1), []);
  return { loaded, retry };
}

export interface ReportPanelProps<T> {
  /** "Profit and Loss": the printed title, the toasts' subject and the file names. */
  title: string;
  farmName: string;
  /** The period (or the day) the report covers, as printed under the title. */
  covers: string;
  /** The CSV file's name without ".csv". */
  fileName: string;
  /** What the PDF's name says after the title: "2026-01-01 to 2026-12-31". */
  pdfName: string;
  report: { loaded: Loaded<T>; retry: () => void };
  csv: (value: T) => string;
  /** What the screen shows once the report is read. */
  children: (value: T) => ReactNode;
  /** What the paper shows under the title, farm and period. */
  printed: (value: T) => ReactNode;
}

/**
 * One tab of the reports screen: its actions (print, save as PDF in the desktop window, export
 * CSV), its loading and failure states, and the printable page that only paper shows.
 */
export function ReportPanel<T>({
  title,
  farmName,
  covers,
  fileName,
  pdfName,
  report,
  csv,
  children,
  printed,
}: ReportPanelProps<T>) {
  const { loaded, retry } = report;
  const [saving, setSaving] = useState(false);
  const value = loaded.state === "found" ? loaded.value : null;
  const subject = title.charAt(0) + title.slice(1).toLowerCase();

  const savePdf = async () => {
    setSaving(true);
    try {
      await savePdfAndTell(pdfBaseName(`${title} ${pdfName}`), false, {
        saved: `${subject} saved as PDF successfully`,
        logContext: `Error saving ${subject.toLowerCase()} PDF:`,
        failed: `Failed to save ${subject.toLowerCase()} as PDF`,
      });
    } finally {
      setSaving(false);
    }
  };

  const exportCsv = async () => {
    if (value === null) return;
    try {
      const path = await saveTextFile(`${fileName}.csv`, csv(value));
      toast.success(`${subject} exported successfully`, {
        description: path ? `Saved to ${path}` : "Downloaded as CSV.",
        action: path ? { label: "Show", onClick: () => void revealFile(path) } : undefined,
      });
    } catch (error) {
      console.error(`Error exporting ${subject.toLowerCase()}:`, error);
      toast.error(`Failed to export ${subject.toLowerCase()}`, { description: failureText(error) });
    }
  };

  return (
    <section aria-label={title} className="flex flex-col gap-4">
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" disabled={value === null} onClick={printPage}>
          <Printer aria-hidden="true" />
          Print
        </Button>
        {canSavePdfDirectly() && (
          <Button
            variant="outline"
            disabled={value === null || saving}
            onClick={() => void savePdf()}
          >
            {saving ? <Spinner /> : <FileDown aria-hidden="true" />}
            Save as PDF
          </Button>
        )}
        <Button variant="outline" disabled={value === null} onClick={() => void exportCsv()}>
          <Download aria-hidden="true" />
          Export CSV
        </Button>
      </div>
      {loaded.state === "loading" ? (
        <LoadingView text={`Loading ${subject.toLowerCase()}...`} />
      ) : loaded.state === "failed" ? (
        <LoadErrorCard
          title={`Failed to load ${subject.toLowerCase()}`}
          error={loaded.error}
          onRetry={retry}
        />
      ) : value !== null ? (
        <>
          {children(value)}
          <PrintOnly>
            <article aria-label={`${title} report`} className="flex flex-col gap-3">
              <header className="flex justify-between gap-3">
                <div>
                  <div className="font-bold">{title}</div>
                  <div>{farmName}</div>
                </div>
                <div className="text-right">
                  <div>{covers}</div>
                  <div>Printed {formatDisplayDate(new Date())}</div>
                </div>
              </header>
              {printed(value)}
            </article>
          </PrintOnly>
        </>
      ) : null}
    </section>
  );
}

/** A titled block of a report, on screen or on paper. */
export function ReportSection({
  title,
  note,
  children,
  className,
}: {
  title: string;
  note?: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  return (
    <section aria-label={title} className={cn("min-w-0", className)}>
      <h3 className="mb-1 font-semibold">{title}</h3>
      {children}
      {note && <p className="mt-1 text-xs text-muted-foreground">{note}</p>}
    </section>
  );
}
