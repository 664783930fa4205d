import { describe, expect, it } from "vitest";
import { parseCsv } from "./read-spreadsheet";
import {
  chunkRows,
  dateProblems,
  detectDateOrder,
  guessMapping,
  readDate,
  readNumber,
  readUnit,
  refusedRowsCsv,
  toRecords,
} from "./import-logic";

describe("reading spreadsheet cells", () => {
  it.each([
    ["2026-03-09", "ymd", "2026-03-09"],
    ["2026/3/9", "dmy", "2026-03-09"],
    ["2026-03-09T10:00:00", "ymd", "2026-03-09"],
    ["09/03/2026", "dmy", "2026-03-09"],
    ["03/09/2026", "mdy", "2026-03-09"],
    ["9.3.26", "dmy", "2026-03-09"],
    [46090, "ymd", "2026-03-09"],
    ["46090", "dmy", "2026-03-09"],
    [new Date(Date.UTC(2026, 2, 9)), "ymd", "2026-03-09"],
    // Left as written, for the host to refuse in its own words.
    ["31/02/2026", "dmy", "2026-02-31"],
    ["09/03/2026", "ymd", "09/03/2026"],
    ["next week", "dmy", "next week"],
  ] as const)("date %s (%s) → %s", (value, order, expected) => {
    expect(readDate(value, order)).toBe(expected);
  });

  it.each([
    ["1,200.50", true, 1200.5],
    ["GHS 1,200", true, 1200],
    ["$45", true, 45],
    ["12 kg", false, "12 kg"],
    ["abc", true, "abc"],
    [7, false, 7],
  ] as const)("figure %s → %s", (value, money, expected) => {
    expect(readNumber(value, money)).toBe(expected);
  });

  it("names units as the catalogue does and keeps unknown ones", () => {
    expect(readUnit("Kilograms")).toBe("kg");
    expect(readUnit(" Litres ")).toBe("litres");
    expect(readUnit("Hectare")).toBe("hectares");
    expect(readUnit("baskets")).toBe("baskets");
  });
});

describe("mapping and records", () => {
  it("guesses exact headers before partial ones and keeps a remembered choice", () => {
    const headers = ["Animal name", "Tag No", "Species", "Date of birth"];
    const guessed = guessMapping("livestock", headers);
    expect(guessed).toMatchObject({
      tag_number: "Tag No",
      type: "Species",
      birth_date: "Date of birth",
      name: "Animal name",
    });
    expect(guessMapping("livestock", headers, { name: "Species" }).name).toBe("Species");
  });

  it("reads a semicolon CSV with a byte-order mark and quoted fields into records", () => {
    const sheet = parseCsv('\uFEFFItem;Cost;Day\n"Feed; bran";"1,250.00";31/01/2026\n;;\n');
    expect(sheet.headers).toEqual(["Item", "Cost", "Day"]);
    const mapping = { description: "Item", amount: "Cost", date: "Day", category: "" };
    expect(toRecords("expenses", sheet, mapping, "dmy")).toEqual([
      { description: "Feed; bran", amount: 1250, date: "2026-01-31" },
    ]);
  });

  it("gives stock items and crop types the add dialog's defaults and workers their arguments", () => {
    const sheet = { headers: ["Name"], rows: [["Hoe"]] };
    expect(toRecords("inventory", sheet, { product_name: "Name" }, "ymd")).toEqual([
      { product_type: "raw_material", unit: "kg", product_name: "Hoe" },
    ]);
    expect(
      toRecords("workers", { headers: ["Name"], rows: [[""]] }, { name: "Name" }, "ymd"),
    ).toEqual([{ name: "", role: "", joinDate: "" }]);
  });
});

describe("a spreadsheet as its owner wrote it", () => {
  // A blank line inside the data, as farm sheets often have.
  const csv =
    "Item,Cost,Paid to,Day\nFeed,100,Agro Shop,02/03/2026\n\n" +
    "Seed,=1+1,Seed Co,30/03/2026\nHoe,-5,Hardware,31/02/2026\n";

  it("numbers rows as the spreadsheet does and maps common headers", () => {
    const sheet = parseCsv(csv);
    expect(sheet.rowNumbers).toEqual([2, 4, 5]);
    expect(guessMapping("expenses", sheet.headers)).toMatchObject({
      description: "Item",
      amount: "Cost",
      vendor: "Paid to",
      date: "Day",
    });
  });

  it.each([
    [["02/03/2026", "30/03/2026"], "dmy", 3],
    [["02/03/2026", "03/30/2026"], "mdy", 3],
    [["02/03/2026", "03/04/2026"], null, 0],
    [["2026-03-30"], null, 0],
  ] as const)("dates %j decide the order %s", (days, order, row) => {
    const sheet = { headers: ["Day"], rows: days.map((day) => [day]) };
    const found = detectDateOrder("expenses", sheet, { date: "Day" });
    expect(found?.order ?? null).toBe(order);
    if (found) expect(found.row).toBe(row);
  });

  it("names a date the order cannot read with the sheet's row and the order", () => {
    const sheet = parseCsv(csv);
    const mapping = { description: "Item", amount: "Cost", date: "Day" };
    expect([...dateProblems("expenses", sheet, mapping, "dmy")]).toEqual([
      [2, 'Row 5: Date "31/02/2026" is not a date written as day/month/year'],
    ]);
  });

  it("hands refused rows back as written with why, formulas kept as text", () => {
    const sheet = parseCsv(csv);
    const file = refusedRowsCsv(
      sheet,
      new Map([
        [2, "Row 5: bad date"],
        [1, "Row 4: bad amount"],
      ]),
    );
    expect(file.split("\r\n")).toEqual([
      '\uFEFF"Row","Item","Cost","Paid to","Day","Why refused"',
      '"4","Seed","\'=1+1","Seed Co","30/03/2026","bad amount"',
      '"5","Hoe","-5","Hardware","31/02/2026","bad date"',
      "",
    ]);
  });

  it("cuts rows into parts bounded in values and bytes, in order", () => {
    const rows = Array.from({ length: 10 }, (_, index) => ({ a: index, b: "x".repeat(40) }));
    const parts = chunkRows(rows, 25, 1_000_000);
    expect(parts.map((part) => part.length)).toEqual([4, 4, 2]);
    expect(parts.flat()).toEqual(rows);
    expect(chunkRows(rows, 1_000, 120).every((part) => part.length === 2)).toBe(true);
    expect(chunkRows(rows, 1_000, 1_000_000, 3).map((part) => part.length)).toEqual([3, 3, 3, 1]);
  });
});
