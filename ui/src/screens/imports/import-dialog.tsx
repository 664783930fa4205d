// The spreadsheet import: pick a file, map its columns to the record's fields, see every row the
// host would refuse, then write them all in one operation, or only the good ones with the refused
// ones handed back as a file to correct.
import { useEffect, useId, useMemo, useState } from "react";
import { toast } from "sonner";
import { db, type ImportKind } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { pluralise } from "@/lib/plural";
import { revealFile, saveTextFile } from "@/lib/save-file";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { FormError } from "@/shell/components/form-field";
import { fieldClasses } from "@/shell/components/input";
import { Label } from "@/shell/components/label";
import { Spinner } from "@/shell/components/spinner";
import { cn } from "@/lib/cn";
import { IMPORT_FIELDS, IMPORT_KINDS } from "./import-fields";
import {
  chunkRows,
  DATE_ORDER_WORDS,
  dateProblems,
  detectDateOrder,
  guessMapping,
  missingRequired,
  refusedRowsCsv,
  rememberedMapping,
  rememberMapping,
  sheetMessage,
  sheetRow,
  toRecords,
  type DateOrder,
  type DetectedOrder,
  type Mapping,
  type Sheet,
} from "./import-logic";
import { readSpreadsheet } from "./read-spreadsheet";

// Rows checked per call while the preview is prepared, so the bar moves on a large file; fewer
// when wide rows would pass what one call may carry.
const CHECK_CHUNK = 2000;
// Rows shown in the preview beside every refused one.
const PREVIEW_ROWS = 50;

const DATE_ORDERS: { value: DateOrder; label: string }[] = [
  { value: "ymd", label: "Year-month-day (2026-03-31)" },
  { value: "dmy", label: "Day/month/year (31/03/2026)" },
  { value: "mdy", label: "Month/day/year (03/31/2026)" },
];

/** Refused rows: index in the sheet's rows → message naming the spreadsheet's row. */
type Refused = Map<number, string>;

type Step =
  | { name: "file" }
  | { name: "map" }
  | { name: "checking"; done: number; total: number }
  | { name: "preview"; records: Record<string, unknown>[]; refused: Refused }
  | { name: "sending"; done: number; total: number }
  | { name: "importing"; total: number }
  | { name: "done"; created: number; refused: Refused };

const selectClasses = cn(fieldClasses, "h-9 py-1");

function cellText(value: unknown): string {
  if (value === null || value === undefined) return "";
  return typeof value === "object" ? JSON.stringify(value) : String(value);
}

export function ImportDialog({
  farmId,
  initialKind,
  onClose,
  onImported,
}: {
  farmId: string;
  initialKind: ImportKind;
  onClose: () => void;
  onImported: () => void;
}) {
  const [kind, setKind] = useState<ImportKind>(initialKind);
  const [step, setStep] = useState<Step>({ name: "file" });
  const [sheet, setSheet] = useState<Sheet | null>(null);
  const [fileName, setFileName] = useState("");
  const [mapping, setMapping] = useState<Mapping>({});
  const [dateOrder, setDateOrder] = useState<DateOrder>("ymd");
  // Until the person chooses an order, the file's own dates choose it.
  const [orderPicked, setOrderPicked] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const ids = useId();
  const kindInfo = IMPORT_KINDS.find((entry) => entry.kind === kind) ?? IMPORT_KINDS[0]!;
  const fields = IMPORT_FIELDS[kind];
  const busy = step.name === "checking" || step.name === "sending" || step.name === "importing";
  const hasDates = fields.some((field) => field.type === "date" && mapping[field.key]);

  const detected: DetectedOrder | null = useMemo(
    () => (sheet ? detectDateOrder(kind, sheet, mapping) : null),
    [kind, sheet, mapping],
  );
  useEffect(() => {
    if (!orderPicked) setDateOrder(detected?.order ?? "ymd");
  }, [detected, orderPicked]);

  const pickFile = async (file: File | undefined) => {
    if (!file) return;
    setFailure(null);
    try {
      const read = await readSpreadsheet(file);
      if (read.rows.length === 0) {
        setFailure(`${file.name} has no rows under its header row.`);
        return;
      }
      setSheet(read);
      setFileName(file.name);
      setOrderPicked(false);
      setMapping(guessMapping(kind, read.headers, rememberedMapping(kind)));
      setStep({ name: "map" });
    } catch (error) {
      console.error("Failed to read the spreadsheet:", error);
      setFailure(`${file.name} could not be read: ${failureText(error)}`);
    }
  };

  const missing = useMemo(() => missingRequired(kind, mapping), [kind, mapping]);

  // The host checks dates as year-month-day; a row read in another order is named in that order.
  const worded = (message: string, index: number) => {
    const numbered = sheetMessage(message, sheet!, index);
    return dateOrder === "ymd"
      ? numbered
      : numbered.replace("(YYYY-MM-DD)", `(dates read as ${DATE_ORDER_WORDS[dateOrder]})`);
  };

  const check = async () => {
    if (!sheet) return;
    rememberMapping(kind, mapping);
    setFailure(null);
    const records = toRecords(kind, sheet, mapping, dateOrder);
    const refused: Refused = new Map();
    try {
      let start = 0;
      for (const chunk of chunkRows(records, undefined, undefined, CHECK_CHUNK)) {
        setStep({ name: "checking", done: start, total: records.length });
        const result = await db.checkImportRecords(farmId, kind, chunk);
        // Each call counts its rows from 1.
        for (const error of result.errors) {
          const index = error.row - 1 + start;
          refused.set(index, worded(error.message, index));
        }
        start += chunk.length;
      }
      // A date the chosen order cannot read is said in that order, not as the host words it.
      for (const [index, message] of dateProblems(kind, sheet, mapping, dateOrder)) {
        refused.set(index, message);
      }
      setStep({ name: "preview", records, refused: new Map([...refused].sort(byIndex)) });
    } catch (error) {
      console.error("Failed to check the rows:", error);
      setFailure(failureText(error));
      setStep({ name: "map" });
    }
  };

  const runImport = async (records: Record<string, unknown>[], goodOnly: boolean) => {
    if (!sheet) return;
    setFailure(null);
    try {
      // A large sheet goes over in parts first, so the write itself is still one transaction.
      const parts = chunkRows(records);
      let stageId: string | undefined;
      const last = parts.pop() ?? [];
      let sent = 0;
      for (const part of parts) {
        setStep({ name: "sending", done: sent, total: records.length });
        stageId = (await db.stageImportRows(farmId, kind, part, stageId)).stageId;
        sent += part.length;
      }
      setStep({ name: "importing", total: records.length });
      const outcome = await db.importRecords(farmId, kind, last, {
        ...(goodOnly ? { skipInvalid: true } : {}),
        ...(stageId ? { stageId } : {}),
      });
      const refused: Refused = new Map(
        (outcome.errors ?? []).map((error) => [
          error.row - 1,
          worded(error.message, error.row - 1),
        ]),
      );
      const created = outcome.created;
      setStep({ name: "done", created, refused });
      toast.success(
        `Imported ${created} ${created === 1 ? kindInfo.singular : kindInfo.label.toLowerCase()}`,
      );
      onImported();
    } catch (error) {
      // All or nothing: the host names the row that stopped it, and nothing was stored.
      const message = failureText(error);
      const position = Number(/^Row (\d+):/.exec(message)?.[1] ?? 0);
      const text = position ? worded(message, position - 1) : message;
      setFailure(`Nothing was imported. ${text}`);
      setStep({
        name: "preview",
        records,
        refused: position ? new Map([[position - 1, text]]) : new Map(),
      });
    }
  };

  const downloadRefused = async (refused: Refused) => {
    if (!sheet) return;
    const name = `${fileName.replace(/\.[^.]+$/, "") || "import"}-refused-rows.csv`;
    try {
      const path = await saveTextFile(name, refusedRowsCsv(sheet, refused));
      toast.success("Refused rows saved successfully", {
        description: path ?? name,
        action: path ? { label: "Show", onClick: () => void revealFile(path) } : undefined,
      });
    } catch (error) {
      console.error("Failed to save the refused rows:", error);
      toast.error("Failed to save the refused rows", { description: failureText(error) });
    }
  };

  const mappedFields = fields.filter((field) => mapping[field.key]);
  const progress =
    step.name === "checking"
      ? { label: "Checking rows", text: `Checking rows… ${step.done} of ${step.total}` }
      : step.name === "sending"
        ? { label: "Sending rows", text: `Sending rows… ${step.done} of ${step.total}` }
        : step.name === "importing"
          ? { label: "Writing rows", text: `Writing ${pluralise(step.total, "row")}…` }
          : null;

  return (
    <Dialog open onOpenChange={(open) => !open && !busy && onClose()}>
      <DialogContent className="sm:max-w-4xl">
        <DialogHeader>
          <DialogTitle>Import {kindInfo.label.toLowerCase()} from a spreadsheet</DialogTitle>
          <DialogDescription>
            A CSV or Excel (.xlsx) file with a header row. Every row is checked before anything is
            stored, and the rows are written together or not at all, unless you choose to import
            only the good ones.
          </DialogDescription>
        </DialogHeader>

        <FormError>{failure}</FormError>

        {step.name === "file" && (
          <div className="grid gap-4 sm:grid-cols-2">
            <div className="grid gap-2">
              <Label htmlFor={`${ids}-kind`}>Records</Label>
              <select
                id={`${ids}-kind`}
                className={selectClasses}
                value={kind}
                onChange={(event) => setKind(event.target.value as ImportKind)}
              >
                {IMPORT_KINDS.map((entry) => (
                  <option key={entry.kind} value={entry.kind}>
                    {entry.label}
                  </option>
                ))}
              </select>
            </div>
            <div className="grid gap-2">
              <Label htmlFor={`${ids}-file`}>Spreadsheet file</Label>
              <input
                id={`${ids}-file`}
                type="file"
                accept=".csv,.txt,.tsv,.xlsx,text/csv,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                className={cn(
                  selectClasses,
                  "file:mr-3 file:border-0 file:bg-transparent file:font-medium",
                )}
                onChange={(event) => void pickFile(event.target.files?.[0])}
              />
            </div>
          </div>
        )}

        {step.name === "map" && sheet && (
          <div className="grid gap-4">
            <p className="text-sm text-muted-foreground">
              {fileName}: {sheet.rows.length} {sheet.rows.length === 1 ? "row" : "rows"}. Choose the
              column each field is read from; the choice is remembered for the next file.
            </p>
            <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
              {fields.map((field) => (
                <div key={field.key} className="grid gap-1">
                  <Label htmlFor={`${ids}-map-${field.key}`}>
                    {field.label}
                    {field.required ? " *" : ""}
                  </Label>
                  <select
                    id={`${ids}-map-${field.key}`}
                    className={selectClasses}
                    value={mapping[field.key] ?? ""}
                    aria-invalid={field.required && !mapping[field.key] ? true : undefined}
                    onChange={(event) =>
                      setMapping((current) => ({ ...current, [field.key]: event.target.value }))
                    }
                  >
                    <option value="">Not imported</option>
                    {sheet.headers.map((header) => (
                      <option key={header} value={header}>
                        {header}
                      </option>
                    ))}
                  </select>
                </div>
              ))}
              {fields.some((field) => field.type === "date") && (
                <div className="grid gap-1">
                  <Label htmlFor={`${ids}-dates`}>Dates written as</Label>
                  <select
                    id={`${ids}-dates`}
                    className={selectClasses}
                    value={dateOrder}
                    onChange={(event) => {
                      setOrderPicked(true);
                      setDateOrder(event.target.value as DateOrder);
                    }}
                  >
                    {DATE_ORDERS.map((order) => (
                      <option key={order.value} value={order.value}>
                        {order.label}
                      </option>
                    ))}
                  </select>
                </div>
              )}
            </div>
            {hasDates && detected && (
              <p className="text-sm text-muted-foreground" data-testid="date-order-note">
                {detected.order === dateOrder
                  ? `Dates read as ${DATE_ORDER_WORDS[dateOrder]}: "${detected.value}" in row ${detected.row} can only be read that way.`
                  : `Dates read as ${DATE_ORDER_WORDS[dateOrder]}, although "${detected.value}" in row ${detected.row} reads only as ${DATE_ORDER_WORDS[detected.order]}.`}
              </p>
            )}
            {missing.length > 0 && (
              <p className="text-sm text-destructive">
                Choose a column for {missing.map((field) => field.label).join(", ")}.
              </p>
            )}
          </div>
        )}

        {progress && (
          <div className="grid gap-2">
            <p className="text-sm" role="status">
              {progress.text}
            </p>
            <progress
              aria-label={progress.label}
              className="h-2 w-full accent-primary"
              max={step.name === "importing" ? undefined : "total" in step ? step.total : undefined}
              value={step.name === "importing" ? undefined : "done" in step ? step.done : undefined}
            />
          </div>
        )}

        {step.name === "preview" && sheet && (
          <Preview
            sheet={sheet}
            records={step.records}
            refused={step.refused}
            dateNote={hasDates ? `Dates read as ${DATE_ORDER_WORDS[dateOrder]}.` : ""}
            fields={mappedFields.map((f) => f.key)}
            labels={Object.fromEntries(fields.map((f) => [f.key, f.label]))}
          />
        )}

        {step.name === "done" && (
          <div className="grid gap-2">
            <p role="status" className="text-sm">
              Imported {step.created}{" "}
              {step.created === 1 ? kindInfo.singular : kindInfo.label.toLowerCase()} from{" "}
              {fileName}.
              {step.refused.size > 0 &&
                ` ${step.refused.size} ${step.refused.size === 1 ? "row was" : "rows were"} refused and left out.`}
            </p>
            {step.refused.size > 0 && (
              <ul className="max-h-40 overflow-auto text-sm text-destructive">
                {[...step.refused.values()].slice(0, PREVIEW_ROWS).map((message) => (
                  <li key={message}>{message}</li>
                ))}
              </ul>
            )}
          </div>
        )}

        <DialogFooter className="flex-wrap">
          {step.name === "done" ? (
            <>
              {step.refused.size > 0 && (
                <Button variant="outline" onClick={() => void downloadRefused(step.refused)}>
                  Download refused rows
                </Button>
              )}
              <Button onClick={onClose}>Done</Button>
            </>
          ) : (
            <>
              <Button variant="outline" onClick={onClose} disabled={busy}>
                Cancel
              </Button>
              {(step.name === "map" || step.name === "preview") && (
                <Button variant="outline" onClick={() => setStep({ name: "file" })}>
                  Choose another file
                </Button>
              )}
              {step.name === "preview" && (
                <Button variant="outline" onClick={() => setStep({ name: "map" })}>
                  Back to mapping
                </Button>
              )}
              {step.name === "map" && (
                <Button onClick={() => void check()} disabled={missing.length > 0}>
                  Check rows
                </Button>
              )}
              {step.name === "preview" && step.refused.size > 0 && (
                <>
                  <Button variant="outline" onClick={() => void downloadRefused(step.refused)}>
                    Download refused rows
                  </Button>
                  {step.records.length > step.refused.size && (
                    <Button variant="secondary" onClick={() => void runImport(step.records, true)}>
                      Import the {step.records.length - step.refused.size} good{" "}
                      {step.records.length - step.refused.size === 1 ? "row" : "rows"}
                    </Button>
                  )}
                </>
              )}
              {step.name === "preview" && (
                <Button
                  onClick={() => void runImport(step.records, false)}
                  disabled={step.refused.size > 0 || step.records.length === 0}
                >
                  Import {step.records.length} {step.records.length === 1 ? "row" : "rows"}
                </Button>
              )}
              {busy && <Spinner />}
            </>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

const byIndex = (a: [number, string], b: [number, string]) => a[0] - b[0];

function Preview({
  sheet,
  records,
  refused,
  dateNote,
  fields,
  labels,
}: {
  sheet: Sheet;
  records: Record<string, unknown>[];
  refused: Refused;
  dateNote: string;
  fields: string[];
  labels: Record<string, string>;
}) {
  // Every refused row, and the first rows of the file to show how it was read.
  const shown = [
    ...new Set([...refused.keys(), ...records.slice(0, PREVIEW_ROWS).map((_, index) => index)]),
  ].sort((a, b) => a - b);
  const count = records.length;
  return (
    <div className="grid gap-3">
      <p role="status" className={cn("text-sm", refused.size > 0 && "text-destructive")}>
        {refused.size === 0
          ? `All ${count} ${count === 1 ? "row is" : "rows are"} ready to import. ${dateNote}`
          : `${refused.size} of ${count} ${count === 1 ? "row needs" : "rows need"} fixing. ${dateNote} Fix the file or the mapping and check again, or import only the good rows and take the refused ones back as a file.`}
      </p>
      <div className="max-h-72 overflow-auto rounded-md border">
        <table className="w-full text-sm" aria-label="Rows to import">
          <thead className="sticky top-0 bg-muted">
            <tr>
              <th scope="col" className="px-2 py-1 text-left">
                Row
              </th>
              {fields.map((field) => (
                <th key={field} scope="col" className="px-2 py-1 text-left whitespace-nowrap">
                  {labels[field]}
                </th>
              ))}
              <th scope="col" className="px-2 py-1 text-left">
                Problem
              </th>
            </tr>
          </thead>
          <tbody>
            {shown.map((index) => {
              const message = refused.get(index);
              const record = records[index] ?? {};
              return (
                <tr
                  key={index}
                  aria-invalid={message ? true : undefined}
                  className={cn("border-t", message && "bg-red-50 dark:bg-red-950/40")}
                >
                  <td className="px-2 py-1 tabular-nums">{sheetRow(sheet, index)}</td>
                  {fields.map((field) => (
                    <td key={field} className="px-2 py-1 whitespace-nowrap">
                      {cellText(record[field])}
                    </td>
                  ))}
                  <td className="px-2 py-1 text-destructive">{message ?? ""}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      {records.length > shown.length && (
        <p className="text-xs text-muted-foreground">
          {records.length - shown.length} more rows without problems are not shown.
        </p>
      )}
    </div>
  );
}
