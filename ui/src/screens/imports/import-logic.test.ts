import { describe, expect, it } from "vitest";
import { parseCsv } from "./read-spreadsheet";
import { guessMapping, readDate, readNumber, readUnit, toRecords } from "./import-logic";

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
