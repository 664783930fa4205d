// The spreadsheet import: pick a file, map its columns to the record's fields, see every row the
// host would refuse, then write them all in one operation.
import { useId, useMemo, useState } from "react";
import { toast } from "sonner";
import { db, type ImportKind, type ImportRowError } from "@/lib/db";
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
import { FormError } from "@/shell/components/form-field";
import { fieldClasses } from "@/shell/components/input";
import { Label } from "@/shell/components/label";
import { Spinner } from "@/shell/components/spinner";
import { cn } from "@/lib/cn";
import { IMPORT_FIELDS, IMPORT_KINDS } from "./import-fields";
import {
  guessMapping,
  missingRequired,
  rememberedMapping,
  rememberMapping,
  toRecords,
  type DateOrder,
  type Mapping,
  type Sheet,
} from "./import-logic";
import { readSpreadsheet } from "./read-spreadsheet";

// Rows checked per call while the preview is prepared, so the bar moves on a large file.
const CHECK_CHUNK = 2000;
// Rows shown in the preview beside every refused one.
const PREVIEW_ROWS = 50;

const DATE_ORDERS: { value: DateOrder; label: string }[] = [
  { value: "ymd", label: "Year-month-day (2026-03-31)" },
  { value: "dmy", label: "Day/month/year (31/03/2026)" },
  { value: "mdy", label: "Month/day/year (03/31/2026)" },
];

type Step =
  | { name: "file" }
  | { name: "map" }
  | { name: "checking"; done: number; total: number }
  | { name: "preview"; records: Record<string, unknown>[]; errors: ImportRowError[] }
  | { name: "importing"; total: number }
  | { name: "done"; created: number };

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
  const [failure, setFailure] = useState<string | null>(null);
  const ids = useId();
  const kindInfo = IMPORT_KINDS.find((entry) => entry.kind === kind) ?? IMPORT_KINDS[0]!;
  const fields = IMPORT_FIELDS[kind];
  const busy = step.name === "checking" || step.name === "importing";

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
      setMapping(guessMapping(kind, read.headers, rememberedMapping(kind)));
      setStep({ name: "map" });
    } catch (error) {
      console.error("Failed to read the spreadsheet:", error);
      setFailure(`${file.name} could not be read: ${failureText(error)}`);
    }
  };

  const missing = useMemo(() => missingRequired(kind, mapping), [kind, mapping]);

  const check = async () => {
    if (!sheet) return;
    rememberMapping(kind, mapping);
    setFailure(null);
    const records = toRecords(kind, sheet, mapping, dateOrder);
    const errors: ImportRowError[] = [];
    try {
      for (let start = 0; start < records.length; start += CHECK_CHUNK) {
        setStep({ name: "checking", done: start, total: records.length });
        const chunk = records.slice(start, start + CHECK_CHUNK);
        const result = await db.checkImportRecords(farmId, kind, chunk);
        // Each call counts its rows from 1; the preview counts the file's.
        for (const error of result.errors) {
          const row = error.row + start;
          errors.push({ row, message: error.message.replace(/^Row \d+:/, `Row ${row}:`) });
        }
      }
      setStep({ name: "preview", records, errors });
    } catch (error) {
      console.error("Failed to check the rows:", error);
      setFailure(failureText(error));
      setStep({ name: "map" });
    }
  };

  const runImport = async (records: Record<string, unknown>[]) => {
    setFailure(null);
    setStep({ name: "importing", total: records.length });
    try {
      const { created } = await db.importRecords(farmId, kind, records);
      setStep({ name: "done", created });
      toast.success(
        `Imported ${created} ${created === 1 ? kindInfo.singular : kindInfo.label.toLowerCase()}`,
      );
      onImported();
    } catch (error) {
      // All or nothing: the host names the row that stopped it, and nothing was stored.
      const message = failureText(error);
      const row = Number(/^Row (\d+):/.exec(message)?.[1] ?? 0);
      setFailure(`Nothing was imported. ${message}`);
      setStep({ name: "preview", records, errors: row ? [{ row, message }] : [] });
    }
  };

  const mappedFields = fields.filter((field) => mapping[field.key]);

  return (
    <Dialog open onOpenChange={(open) => !open && !busy && onClose()}>
      <DialogContent className="sm:max-w-4xl">
        <DialogHeader>
          <DialogTitle>Import {kindInfo.label.toLowerCase()} from a spreadsheet</DialogTitle>
          <DialogDescription>
            A CSV or Excel (.xlsx) file with a header row. Every row is checked before anything is
            stored, and the rows are written together or not at all.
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
                    onChange={(event) => setDateOrder(event.target.value as DateOrder)}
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
            {missing.length > 0 && (
              <p className="text-sm text-destructive">
                Choose a column for {missing.map((field) => field.label).join(", ")}.
              </p>
            )}
          </div>
        )}

        {(step.name === "checking" || step.name === "importing") && (
          <div className="grid gap-2">
            <p className="text-sm">
              {step.name === "checking"
                ? `Checking rows… ${step.done} of ${step.total}`
                : `Writing ${step.total} rows…`}
            </p>
            <progress
              aria-label={step.name === "checking" ? "Checking rows" : "Writing rows"}
              className="h-2 w-full accent-primary"
              max={step.name === "checking" ? step.total : undefined}
              value={step.name === "checking" ? step.done : undefined}
            />
          </div>
        )}

        {step.name === "preview" && (
          <Preview
            records={step.records}
            errors={step.errors}
            fields={mappedFields.map((f) => f.key)}
            labels={Object.fromEntries(fields.map((f) => [f.key, f.label]))}
          />
        )}

        {step.name === "done" && (
          <p role="status" className="text-sm">
            Imported {step.created}{" "}
            {step.created === 1 ? kindInfo.singular : kindInfo.label.toLowerCase()} from {fileName}.
          </p>
        )}

        <DialogFooter>
          {step.name === "done" ? (
            <Button onClick={onClose}>Done</Button>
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
              {step.name === "preview" && (
                <Button
                  onClick={() => void runImport(step.records)}
                  disabled={step.errors.length > 0 || step.records.length === 0}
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

function Preview({
  records,
  errors,
  fields,
  labels,
}: {
  records: Record<string, unknown>[];
  errors: ImportRowError[];
  fields: string[];
  labels: Record<string, string>;
}) {
  const messages = new Map(errors.map((error) => [error.row, error.message]));
  // Every refused row, and the first rows of the file to show how it was read.
  const shown = [
    ...new Set([
      ...errors.map((error) => error.row),
      ...records.slice(0, PREVIEW_ROWS).map((_, index) => index + 1),
    ]),
  ].sort((a, b) => a - b);
  return (
    <div className="grid gap-3">
      <p role="status" className={cn("text-sm", errors.length > 0 && "text-destructive")}>
        {errors.length === 0
          ? `All ${records.length} ${records.length === 1 ? "row is" : "rows are"} ready to import.`
          : `${errors.length} of ${records.length} ${records.length === 1 ? "row needs" : "rows need"} fixing; nothing is imported until every row is right. Fix the file or the mapping and check again.`}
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
            {shown.map((row) => {
              const message = messages.get(row);
              const record = records[row - 1] ?? {};
              return (
                <tr
                  key={row}
                  aria-invalid={message ? true : undefined}
                  className={cn("border-t", message && "bg-red-50 dark:bg-red-950/40")}
                >
                  <td className="px-2 py-1 tabular-nums">{row}</td>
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
