// Reads a picked file into a header row and rows: CSV through Papa Parse (any delimiter, quoted
// fields, UTF-8 with or without a byte-order mark) and XLSX through read-excel-file (first sheet).
// Both run in the page on the file's bytes; nothing is fetched.
import Papa from "papaparse";
import type { Cell, Sheet } from "./import-logic";
import { filledRows } from "./import-logic";

const isXlsx = (file: File) =>
  /\.xlsx$/i.test(file.name) ||
  file.type === "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

function toSheet(table: Cell[][]): Sheet {
  const rows = filledRows(table);
  const [header = [], ...body] = rows;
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
  return { headers: unique, rows: body };
}

export function parseCsv(text: string): Sheet {
  const result = Papa.parse<string[]>(text.replace(/^\uFEFF/, ""), {
    delimiter: "",
    skipEmptyLines: "greedy",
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
