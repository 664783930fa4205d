// From a spreadsheet's cells to the records the host's create operations take. Only shapes are
// settled here (dates to YYYY-MM-DD, figures to numbers, units to the catalogue's names); a value
// that cannot be read is passed on as written, so the host refuses it in its own words.
import { parseCalendarDate } from "@/lib/dates";
import type { ImportKind } from "@/lib/db";
import { unitFamily } from "@/lib/units";
import { IMPORT_DEFAULTS, IMPORT_FIELDS, type ImportField } from "./import-fields";

export type DateOrder = "ymd" | "dmy" | "mdy";
export type Cell = string | number | boolean | Date | null | undefined;

/** A read sheet: the header row and the rows under it. */
export interface Sheet {
  headers: string[];
  rows: Cell[][];
  /** The spreadsheet's own number of each row (blank lines skipped still count). */
  rowNumbers?: number[];
}

/** The number the spreadsheet shows beside the row at `index` of `sheet.rows`. */
export function sheetRow(sheet: Sheet, index: number): number {
  return sheet.rowNumbers?.[index] ?? index + 2;
}

export const DATE_ORDER_WORDS: Record<DateOrder, string> = {
  ymd: "year-month-day",
  dmy: "day/month/year",
  mdy: "month/day/year",
};

/** Field key → header it is read from ("" for a field left out). */
export type Mapping = Record<string, string>;

export const normalizeHeader = (header: string) =>
  header
    .normalize("NFKD")
    .toLowerCase()
    .replace(/[^a-z0-9]/g, "");

/** The header each field most likely comes from; a mapping remembered for the kind wins. */
export function guessMapping(
  kind: ImportKind,
  headers: string[],
  remembered: Mapping = {},
): Mapping {
  const mapping: Mapping = {};
  const taken = new Set<string>();
  const fields = IMPORT_FIELDS[kind];
  for (const field of fields) {
    const kept = remembered[field.key];
    if (kept && headers.includes(kept)) {
      mapping[field.key] = kept;
      taken.add(kept);
    }
  }
  const names = (field: ImportField) =>
    [field.key, field.label, ...(field.aliases ?? [])].map(normalizeHeader);
  // Exact names first, so "Tag number" is not taken by "Name" before the tag field is seen.
  for (const exact of [true, false]) {
    for (const field of fields) {
      if (mapping[field.key] !== undefined) continue;
      const wanted = names(field);
      const found = headers.find((header) => {
        if (taken.has(header)) return false;
        const given = normalizeHeader(header);
        if (!given) return false;
        return exact
          ? wanted.includes(given)
          : wanted.some((name) => name.length > 3 && given.includes(name));
      });
      if (found !== undefined) {
        mapping[field.key] = found;
        taken.add(found);
      }
    }
  }
  for (const field of fields) mapping[field.key] ??= "";
  return mapping;
}

const storageKey = (kind: ImportKind) => `ploverly.import-mapping.${kind}`;

export function rememberedMapping(kind: ImportKind): Mapping {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(storageKey(kind)) ?? "{}");
    if (!stored || typeof stored !== "object") return {};
    return Object.fromEntries(
      Object.entries(stored).filter(
        (entry): entry is [string, string] => typeof entry[1] === "string",
      ),
    );
  } catch {
    return {};
  }
}

export function rememberMapping(kind: ImportKind, mapping: Mapping) {
  try {
    localStorage.setItem(storageKey(kind), JSON.stringify(mapping));
  } catch {
    // A full or blocked storage only costs the guess next time.
  }
}

const pad = (value: string | number) => String(value).padStart(2, "0");

// Day 0 of the 1900 date system, chosen so serials after the phantom 29 Feb 1900 come out right.
const SERIAL_EPOCH = Date.UTC(1899, 11, 30);
const DAY_MS = 86_400_000;

function serialDate(serial: number): string | null {
  if (!Number.isFinite(serial) || serial < 1 || serial >= 2_958_466) return null;
  return new Date(SERIAL_EPOCH + Math.floor(serial) * DAY_MS).toISOString().slice(0, 10);
}

function fullYear(year: string): string {
  return year.length === 2 ? `20${year}` : year;
}

/** "YYYY-MM-DD" for a date in one of the common spreadsheet forms; other input comes back as is. */
export function readDate(value: Cell, order: DateOrder): Cell {
  if (value instanceof Date) {
    return Number.isNaN(value.getTime()) ? null : value.toISOString().slice(0, 10);
  }
  if (typeof value === "number") return serialDate(value) ?? value;
  if (typeof value !== "string") return value;
  const text = value.trim();
  let match = /^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[T ].*)?$/.exec(text);
  if (match) return `${match[1]}-${pad(match[2])}-${pad(match[3])}`;
  match = /^(\d{1,2})[-/.](\d{1,2})[-/.](\d{2}|\d{4})$/.exec(text);
  if (match && order !== "ymd") {
    const [day, month] = order === "dmy" ? [match[1], match[2]] : [match[2], match[1]];
    return `${fullYear(match[3])}-${pad(month)}-${pad(day)}`;
  }
  if (/^\d{5}(\.\d+)?$/.test(text)) return serialDate(Number(text)) ?? text;
  return text;
}

/** A figure as a number: thousands separators, spaces and a currency sign or code are dropped. */
export function readNumber(value: Cell, money: boolean): Cell {
  if (typeof value !== "string") return value;
  let text = value.trim().replace(/[\s\u00a0,]/g, "");
  if (money)
    text = text.replace(/^[A-Za-z]{3}|[A-Za-z]{3}$/g, "").replace(/^[^\d.-]+|[^\d.]+$/g, "");
  return /^-?\d+(\.\d+)?$/.test(text) ? Number(text) : value.trim();
}

const FLAG_WORDS: Record<string, boolean> = {
  yes: true,
  y: true,
  true: true,
  x: true,
  "1": true,
  no: false,
  n: false,
  false: false,
  "0": false,
};

function readFlag(value: Cell): Cell {
  if (typeof value !== "string") return value;
  return FLAG_WORDS[value.trim().toLowerCase()] ?? value.trim();
}

const UNIT_WORDS: Record<string, string> = {
  kilogram: "kg",
  kilograms: "kg",
  kgs: "kg",
  gram: "grams",
  tonne: "tonnes",
  liter: "liters",
  litre: "litres",
  lt: "liters",
  piece: "pieces",
  pcs: "pieces",
  head: "heads",
  hectare: "hectares",
  ha: "hectares",
  acre: "acres",
  bag: "bags",
  crate: "crates",
  box: "boxes",
  sack: "sacks",
  bunch: "bunches",
  tray: "trays",
};

/** The catalogue's name for a unit ("Kilograms" → "kg"); an unknown unit is kept as written. */
export function readUnit(value: Cell): Cell {
  if (typeof value !== "string") return value;
  const text = value.trim();
  const lower = text.toLowerCase();
  if (unitFamily(lower)) return lower;
  return UNIT_WORDS[lower] ?? text;
}

function readCell(field: ImportField, value: Cell, order: DateOrder): Cell {
  switch (field.type) {
    case "date":
      return readDate(value, order);
    case "number":
      return readNumber(value, false);
    case "money":
      return readNumber(value, true);
    case "flag":
      return readFlag(value);
    case "unit":
      return readUnit(value);
    default:
      return value instanceof Date
        ? value.toISOString().slice(0, 10)
        : typeof value === "string"
          ? value.trim()
          : String(value);
  }
}

const isBlank = (value: Cell) =>
  value === null || value === undefined || (typeof value === "string" && value.trim() === "");

/** Rows with nothing in them at all are not records (a sheet's trailing lines). */
export function filledRows(rows: Cell[][]): Cell[][] {
  return rows.filter((row) => row.some((cell) => !isBlank(cell)));
}

/**
 * The records the host's create operation takes, one per row: mapped fields only, empty cells
 * left out so the create's own defaults apply.
 */
export function toRecords(
  kind: ImportKind,
  sheet: Sheet,
  mapping: Mapping,
  order: DateOrder,
): Record<string, unknown>[] {
  const columns = IMPORT_FIELDS[kind]
    .map((field) => ({ field, index: sheet.headers.indexOf(mapping[field.key] ?? "") }))
    .filter((column) => mapping[column.field.key] && column.index >= 0);
  const defaults = IMPORT_DEFAULTS[kind] ?? {};
  return sheet.rows.map((row) => {
    const record: Record<string, unknown> = { ...defaults };
    for (const { field, index } of columns) {
      const value = row[index];
      if (isBlank(value)) continue;
      record[field.key] = readCell(field, value, order);
    }
    // The worker create takes these as required call arguments; a blank cell means "not given".
    if (kind === "workers") {
      record.name ??= "";
      record.role ??= "";
      record.joinDate ??= "";
    }
    return record;
  });
}

/** The fields the mapping leaves out although every record needs them. */
export function missingRequired(kind: ImportKind, mapping: Mapping): ImportField[] {
  return IMPORT_FIELDS[kind].filter((field) => field.required && !mapping[field.key]);
}

const SHORT_DATE = /^(\d{1,2})[-/.](\d{1,2})[-/.](\d{2}|\d{4})$/;

function dateColumns(kind: ImportKind, sheet: Sheet, mapping: Mapping) {
  return IMPORT_FIELDS[kind]
    .filter((field) => field.type === "date" && mapping[field.key])
    .map((field) => ({ field, index: sheet.headers.indexOf(mapping[field.key] ?? "") }))
    .filter((column) => column.index >= 0);
}

/** The order the file's own dates prove, with the value and row that prove it. */
export interface DetectedOrder {
  order: DateOrder;
  value: string;
  row: number;
}

/**
 * The date order the mapped date columns decide: a first part above 12 can only be a day
 * (day/month/year), a second part above 12 only a day after the month (month/day/year). Null
 * when no value decides it (every short date could be read either way, or none is short).
 */
export function detectDateOrder(
  kind: ImportKind,
  sheet: Sheet,
  mapping: Mapping,
): DetectedOrder | null {
  const columns = dateColumns(kind, sheet, mapping);
  if (columns.length === 0) return null;
  for (let index = 0; index < sheet.rows.length; index++) {
    for (const { index: column } of columns) {
      const value = sheet.rows[index]?.[column];
      if (typeof value !== "string") continue;
      const match = SHORT_DATE.exec(value.trim());
      if (!match) continue;
      const [first, second] = [Number(match[1]), Number(match[2])];
      const order = first > 12 && second <= 12 ? "dmy" : second > 12 && first <= 12 ? "mdy" : null;
      if (order) return { order, value: value.trim(), row: sheetRow(sheet, index) };
    }
  }
  return null;
}

/**
 * The rows (by index) whose mapped dates cannot be read in `order` or are no real day, with the
 * message that names the spreadsheet's row and the order the file was read in.
 */
export function dateProblems(
  kind: ImportKind,
  sheet: Sheet,
  mapping: Mapping,
  order: DateOrder,
): Map<number, string> {
  const problems = new Map<number, string>();
  const columns = dateColumns(kind, sheet, mapping);
  sheet.rows.forEach((row, index) => {
    for (const { field, index: column } of columns) {
      const value = row[column];
      if (isBlank(value)) continue;
      const read = readDate(value, order);
      if (typeof read === "string" && parseCalendarDate(read)) continue;
      const written = value instanceof Date ? value.toISOString() : String(value).trim();
      problems.set(
        index,
        `Row ${sheetRow(sheet, index)}: ${field.label} "${written}" is not a date written as ${DATE_ORDER_WORDS[order]}`,
      );
      return;
    }
  });
  return problems;
}

/** A host message about a sent row, numbered and worded for the spreadsheet it came from. */
export function sheetMessage(message: string, sheet: Sheet, index: number): string {
  return message.replace(/^Row \d+:/, `Row ${sheetRow(sheet, index)}:`);
}

// A spreadsheet runs text that starts like a formula; a leading apostrophe keeps it text. A plain
// negative figure stays a figure, so the file can be corrected and imported again.
function csvCell(value: Cell): string {
  const text =
    value === null || value === undefined
      ? ""
      : value instanceof Date
        ? value.toISOString().slice(0, 10)
        : String(value);
  const risky = /^[=+@\t\r]/.test(text) || (/^-/.test(text) && !/^-\d+(\.\d+)?$/.test(text));
  const safe = risky ? `'${text}` : text;
  return `"${safe.replaceAll('"', '""')}"`;
}

/**
 * The refused rows as they were in the file, with the spreadsheet's row number and why each was
 * refused, as a CSV a spreadsheet opens as intended (byte-order mark, CRLF rows).
 */
export function refusedRowsCsv(sheet: Sheet, refused: Map<number, string>): string {
  const lines = [["Row", ...sheet.headers, "Why refused"].map(csvCell).join(",")];
  for (const index of [...refused.keys()].sort((a, b) => a - b)) {
    const cells = sheet.headers.map((_, column) => sheet.rows[index]?.[column]);
    const why = (refused.get(index) ?? "").replace(/^Row \d+: /, "");
    lines.push([sheetRow(sheet, index), ...cells, why].map(csvCell).join(","));
  }
  return `\uFEFF${lines.join("\r\n")}\r\n`;
}

/**
 * Rows cut into parts each small enough for one call (bounded both in values and in bytes), in
 * order.
 */
export function chunkRows(
  records: Record<string, unknown>[],
  maxValues = 30_000,
  maxBytes = 600_000,
  maxRows = Infinity,
): Record<string, unknown>[][] {
  const parts: Record<string, unknown>[][] = [];
  let part: Record<string, unknown>[] = [];
  let values = 0;
  let bytes = 0;
  for (const record of records) {
    // Each field is a key and a value; the braces and separators count as one more.
    const recordValues = Object.keys(record).length * 2 + 2;
    const recordBytes = JSON.stringify(record).length + 1;
    const full =
      part.length >= maxRows || values + recordValues > maxValues || bytes + recordBytes > maxBytes;
    if (part.length > 0 && full) {
      parts.push(part);
      part = [];
      values = 0;
      bytes = 0;
    }
    part.push(record);
    values += recordValues;
    bytes += recordBytes;
  }
  if (part.length > 0) parts.push(part);
  return parts;
}
