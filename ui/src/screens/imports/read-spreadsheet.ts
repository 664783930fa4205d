// Reads a picked file into a header row and rows: CSV through Papa Parse (any delimiter, quoted
// fields, UTF-8 with or without a byte-order mark) and XLSX through read-excel-file (first sheet).
// Both run in the page on the file's bytes; nothing is fetched.
import Papa from "papaparse";
import type { Cell, Sheet } from "./import-logic";
import { filledRows } from "./import-logic";

const isXlsx = (file: File) =>
  /\.xlsx$/i.test(file.name) ||
  file.type === "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

const isFilled = (row: Cell[]) => filledRows([row]).length > 0;

function toSheet(table: Cell[][]): Sheet {
  // Each row keeps the number the spreadsheet shows beside it, blank lines counted.
  const numbered = table
    .map((row, index) => ({ row, number: index + 1 }))
    .filter(({ row }) => isFilled(row));
  const [first, ...rest] = numbered;
  const header = first?.row ?? [];
  const body = rest.map(({ row }) => row);
  const headers = header.map((cell, index) => {
    const text = cell === null || cell === undefined ? "" : String(cell).trim();
    return text || `Column ${index + 1}`;
  });
  // Two columns of the same name stay apart in the mapping.
  const seen = new Map<string, number>();
  const unique = headers.map((name) => {
    const count = (seen.get(name) ?? 0) + 1;
    seen.set(name, count);
    return count === 1 ? name : `${name} (${count})`;
  });
  return { headers: unique, rows: body, rowNumbers: rest.map(({ number }) => number) };
}

export function parseCsv(text: string): Sheet {
  const result = Papa.parse<string[]>(text.replace(/^\uFEFF/, ""), {
    delimiter: "",
    // Blank lines stay, so every row keeps its place in the file.
    skipEmptyLines: false,
  });
  if (result.data.length === 0 && result.errors.length > 0) {
    throw new Error(result.errors[0]?.message ?? "The file could not be read");
  }
  return toSheet(result.data);
}

export async function readSpreadsheet(file: File): Promise<Sheet> {
  if (isXlsx(file)) {
    const { readSheet } = await import("read-excel-file/universal");
    const data = await readSheet(await file.arrayBuffer());
    return toSheet(data as Cell[][]);
  }
  return parseCsv(await file.text());
}
