// Entering a season at once: spreadsheets (CSV and XLSX) through the mapping and preview steps,
// a bad row that holds back the whole file, thirty goats from one dialog and three expenses in a
// row from the keyboard.
import assert from "node:assert/strict";
import { crc32 } from "node:zlib";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { hostCall, selectRows, type HostCall } from "../support/host.ts";

/** A zip of stored (uncompressed) entries: all an XLSX reader needs. */
function zip(files: Record<string, string>): Buffer {
  const locals: Buffer[] = [];
  const centrals: Buffer[] = [];
  let offset = 0;
  for (const [name, text] of Object.entries(files)) {
    const data = Buffer.from(text, "utf8");
    const nameBytes = Buffer.from(name, "utf8");
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(data.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(Object.keys(files).length, 8);
  end.writeUInt16LE(Object.keys(files).length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const RELS = "http://schemas.openxmlformats.org/package/2006/relationships";
const DOC_RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

/** A one-sheet workbook; strings inline, numbers as numbers. */
function xlsx(rows: (string | number)[][]): Buffer {
  const column = (index: number) => String.fromCharCode(65 + index);
  const escape = (text: string) =>
    text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  const sheetRows = rows
    .map((row, r) => {
      const cells = row
        .map((value, c) => {
          const ref = `${column(c)}${r + 1}`;
          return typeof value === "number"
            ? `<c r="${ref}"><v>${value}</v></c>`
            : `<c r="${ref}" t="inlineStr"><is><t>${escape(value)}</t></is></c>`;
        })
        .join("");
      return `<row r="${r + 1}">${cells}</row>`;
    })
    .join("");
  return zip({
    "[Content_Types].xml":
      `<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
      `<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>` +
      `<Default Extension="xml" ContentType="application/xml"/>` +
      `<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>` +
      `<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>` +
      `<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>` +
      `</Types>`,
    "_rels/.rels":
      `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="${RELS}">` +
      `<Relationship Id="rId1" Type="${DOC_RELS}/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
    "xl/workbook.xml":
      `<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="${MAIN}" xmlns:r="${DOC_RELS}">` +
      `<sheets><sheet name="Costs" sheetId="1" r:id="rId1"/></sheets></workbook>`,
    "xl/_rels/workbook.xml.rels":
      `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="${RELS}">` +
      `<Relationship Id="rId1" Type="${DOC_RELS}/worksheet" Target="worksheets/sheet1.xml"/>` +
      `<Relationship Id="rId2" Type="${DOC_RELS}/styles" Target="styles.xml"/></Relationships>`,
    "xl/styles.xml":
      `<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="${MAIN}">` +
      `<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellXfs></styleSheet>`,
    "xl/worksheets/sheet1.xml": `<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="${MAIN}"><sheetData>${sheetRows}</sheetData></worksheet>`,
  });
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

describe("entering a season at once", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;

  const page = () => session.page;
  const go = (path: string) => page().goto(origin(session.app.url) + path);
  const main = () => page().getByRole("main");
  const importDialog = () => page().getByRole("dialog", { name: /^Import .* from a spreadsheet$/ });
  const count = async (sql: string) => (await selectRows<{ n: number }>(call, sql, [farmId]))[0].n;

  before(async () => {
    session = await startSession("import", { pageSql: true });
    call = hostCall(session.app.url);
    await page().goto(session.app.url);
    await register(page(), {
      fullName: "Kofi Boateng",
      email: "kofi@example.com",
      password: "plover-secret-12",
    });
    await page().waitForURL("**/dashboard");
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    farmId = (
      await call<{ id: string }>("plugin:data|createFarm", {
        userId: user.id,
        name: "Goat Hill",
        farmType: "livestock",
      })
    ).id;
    await page().evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);
  });
  after(async () => {
    await session?.close();
  });

  it("imports a CSV of 30 animals: semicolons, a byte-order mark, quoted fields, day/month/year", async () => {
    await go("/livestock");
    await main().getByText("Manage livestock for Goat Hill").waitFor();
    await main().getByRole("button", { name: "Import" }).click();
    const lines = ["Tag;Species;Born;Sex;Notes"];
    for (let i = 1; i <= 30; i++) {
      lines.push(`CS-${pad(i)};Goat;${pad((i % 28) + 1)}/03/2025;female;"Kid ${i}; from ""Ama"""`);
    }
    await importDialog()
      .getByLabel("Spreadsheet file")
      .setInputFiles({
        name: "herd.csv",
        mimeType: "text/csv",
        buffer: Buffer.from("\uFEFF" + lines.join("\r\n") + "\r\n", "utf8"),
      });
    const dialog = importDialog();
    await dialog.getByText("herd.csv: 30 rows.", { exact: false }).waitFor();
    // Guessed from the headers.
    assert.equal(await dialog.getByLabel("Tag number", { exact: true }).inputValue(), "Tag");
    assert.equal(await dialog.getByLabel("Type *", { exact: true }).inputValue(), "Species");
    assert.equal(await dialog.getByLabel("Birth date", { exact: true }).inputValue(), "Born");
    await dialog.getByLabel("Dates written as").selectOption("dmy");
    await dialog.getByRole("button", { name: "Check rows" }).click();
    await dialog.getByText("All 30 rows are ready to import.").waitFor();
    await dialog.getByRole("button", { name: "Import 30 rows" }).click();
    await dialog.getByText("Imported 30 animals from herd.csv.").waitFor();
    await dialog.getByRole("button", { name: "Done" }).click();

    const rows = await selectRows<Record<string, string>>(
      call,
      "SELECT tag_number, type, birth_date, notes FROM livestocks WHERE farm_id = $1 ORDER BY tag_number",
      [farmId],
    );
    assert.equal(rows.length, 30);
    assert.deepEqual(rows[0], {
      tag_number: "CS-01",
      type: "Goat",
      birth_date: "2025-03-02",
      notes: 'Kid 1; from "Ama"',
    });
  });

  it("shows a bad date's row in the preview and imports nothing until the file is fixed", async () => {
    await go("/expenses");
    await main().getByRole("button", { name: "Import" }).click();
    const csv = (third: string) =>
      Buffer.from(
        [
          "Description,Amount,Date,Category",
          "Feed,120.50,2026-03-01,Feed",
          '"Vet, visit","1,200",2026-03-02,Veterinary',
          `Diesel,80,${third},Fuel`,
        ].join("\n"),
      );
    await importDialog()
      .getByLabel("Spreadsheet file")
      .setInputFiles({ name: "costs.csv", mimeType: "text/csv", buffer: csv("2026-02-30") });
    const dialog = importDialog();
    await dialog.getByRole("button", { name: "Check rows" }).click();
    await dialog.getByText("1 of 3 rows need fixing", { exact: false }).waitFor();
    // Named by the spreadsheet's own row (the header is row 1) and the order the dates were read in.
    const bad = dialog.getByRole("row").filter({ hasText: "Row 4:" });
    assert.match(
      (await bad.textContent()) ?? "",
      /Row 4: Date "2026-02-30" is not a date written as year-month-day/,
    );
    assert.equal(await dialog.getByRole("button", { name: "Import 3 rows" }).isDisabled(), true);
    assert.equal(await count("SELECT COUNT(*) AS n FROM expenses WHERE farm_id = $1"), 0);

    await dialog.getByRole("button", { name: "Choose another file" }).click();
    await importDialog()
      .getByLabel("Spreadsheet file")
      .setInputFiles({ name: "costs.csv", mimeType: "text/csv", buffer: csv("2026-02-28") });
    await dialog.getByRole("button", { name: "Check rows" }).click();
    await dialog.getByRole("button", { name: "Import 3 rows" }).click();
    await dialog.getByText("Imported 3 expenses from costs.csv.").waitFor();
    await dialog.getByRole("button", { name: "Done" }).click();
    const vet = await selectRows<{ amount: number }>(
      call,
      "SELECT amount FROM expenses WHERE description = 'Vet, visit'",
    );
    assert.equal(vet[0].amount, 1200);
  });

  it("imports an XLSX of 20 expenses whose headers come in another order, after mapping", async () => {
    const rows: (string | number)[][] = [["Paid to", "Total", "Kind", "When", "What"]];
    // 46082 is 2026-03-01 as a spreadsheet serial number.
    for (let i = 1; i <= 20; i++)
      rows.push([`Shop ${i}`, 10 * i, "Feed", 46082 + i - 1, `Bran ${i}`]);
    await go("/expenses");
    await main().getByRole("button", { name: "Import" }).click();
    await importDialog()
      .getByLabel("Spreadsheet file")
      .setInputFiles({
        name: "costs.xlsx",
        mimeType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
        buffer: xlsx(rows),
      });
    const dialog = importDialog();
    await dialog.getByText("costs.xlsx: 20 rows.", { exact: false }).waitFor();
    // "Total" is a known name for the amount; the others are mapped by hand.
    assert.equal(await dialog.getByLabel("Amount *", { exact: true }).inputValue(), "Total");
    await dialog.getByLabel("Description *", { exact: true }).selectOption("What");
    await dialog.getByLabel("Date *", { exact: true }).selectOption("When");
    await dialog.getByLabel("Category", { exact: true }).selectOption("Kind");
    await dialog.getByLabel("Vendor", { exact: true }).selectOption("Paid to");
    await dialog.getByRole("button", { name: "Check rows" }).click();
    await dialog.getByText("All 20 rows are ready to import.").waitFor();
    await dialog.getByRole("button", { name: "Import 20 rows" }).click();
    await dialog.getByText("Imported 20 expenses from costs.xlsx.").waitFor();
    const stored = await selectRows<Record<string, unknown>>(
      call,
      "SELECT description, amount, date, category, vendor FROM expenses WHERE description LIKE 'Bran %' ORDER BY amount",
    );
    assert.equal(stored.length, 20);
    assert.deepEqual(stored[0], {
      description: "Bran 1",
      amount: 10,
      date: "2026-03-01",
      category: "Feed",
      vendor: "Shop 1",
    });
    assert.equal(stored[19].date, "2026-03-20");

    // The mapping made by hand is offered again for the next file of expenses.
    await dialog.getByRole("button", { name: "Done" }).click();
    await main().getByRole("button", { name: "Import" }).click();
    await importDialog()
      .getByLabel("Spreadsheet file")
      .setInputFiles({
        name: "more.xlsx",
        mimeType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
        buffer: xlsx(rows.slice(0, 2)),
      });
    assert.equal(await dialog.getByLabel("Description *", { exact: true }).inputValue(), "What");
    assert.equal(await dialog.getByLabel("Vendor", { exact: true }).inputValue(), "Paid to");
    await dialog.getByRole("button", { name: "Cancel" }).click();
  });

  it("adds 30 goats GT-001 … GT-030 from one dialog and refuses a tag in use", async () => {
    await go("/livestock");
    await main().getByRole("button", { name: "Add Several" }).click();
    const dialog = page().getByRole("dialog", { name: "Add Several Animals" });
    await dialog.getByLabel("How many *").fill("30");
    await dialog.getByLabel("First tag *").fill("GT-001");
    await dialog.getByLabel("Type *").click();
    await page().getByRole("option", { name: "Goat", exact: true }).click();
    assert.equal(
      await dialog.getByTestId("tag-preview").textContent(),
      "GT-001, GT-002, GT-003 … GT-028, GT-029, GT-030",
    );
    await dialog.getByRole("button", { name: "Add 30 Animals" }).click();
    await dialog.waitFor({ state: "detached" });
    const goats = await selectRows<{ tag_number: string }>(
      call,
      "SELECT tag_number FROM livestocks WHERE farm_id = $1 AND tag_number LIKE 'GT-%' AND type = 'Goat' ORDER BY tag_number",
      [farmId],
    );
    assert.deepEqual(
      goats.map((goat) => goat.tag_number),
      Array.from({ length: 30 }, (_, i) => `GT-${pad(i + 1, 3)}`),
    );

    await main().getByRole("button", { name: "Add Several" }).click();
    await dialog.getByLabel("How many *").fill("3");
    await dialog.getByLabel("First tag *").fill("GT-029");
    await dialog.getByText("Already in use: GT-029, GT-030").waitFor();
    await dialog.getByRole("button", { name: "Add 3 Animals" }).click();
    await dialog.getByText("These tags are already in use: GT-029, GT-030").waitFor();
    assert.equal(
      await count(
        "SELECT COUNT(*) AS n FROM livestocks WHERE farm_id = $1 AND tag_number LIKE 'GT-%'",
      ),
      30,
    );
    // What was typed is not dropped by Escape without a word.
    await page().keyboard.press("Escape");
    await page().getByRole("alertdialog").getByText("Discard what you typed?").waitFor();
    await page().getByRole("alertdialog").getByRole("button", { name: "Discard" }).click();
    await dialog.waitFor({ state: "detached" });
  });

  it("keeps the actions of the long add dialogs in reach at 800×600, fields in reading order", async () => {
    await page().setViewportSize({ width: 800, height: 600 });
    try {
      for (const [path, open, title, submit] of [
        ["/livestock", "Add Animal", "Add Animal", "Add Animal"],
        ["/inventory", "Add Item", "Add Inventory Item", "Add Item"],
      ]) {
        await go(path);
        await main().getByRole("button", { name: open, exact: true }).click();
        const dialog = page().getByRole("dialog", { name: title });
        const button = dialog.getByRole("button", { name: submit, exact: true });
        const box = await button.boundingBox();
        assert.ok(box && box.y + box.height <= 600, `${title}: ${JSON.stringify(box)}`);
        // The form itself scrolls under the footer.
        const scrolls = await dialog.evaluate((node) => node.scrollHeight > node.clientHeight);
        assert.equal(scrolls, true, title);
        await page().keyboard.press("Escape");
        await dialog.waitFor({ state: "detached" });
      }
      await go("/livestock");
      await main().getByRole("button", { name: "Add Animal", exact: true }).click();
      const dialog = page().getByRole("dialog", { name: "Add Animal" });
      await dialog.getByLabel("Tag Number *").focus();
      await page().keyboard.press("Tab");
      assert.equal(
        await page().evaluate(() => document.activeElement?.id),
        await dialog.getByLabel("Animal Name").getAttribute("id"),
      );
      await page().keyboard.press("Escape");
    } finally {
      await page().setViewportSize({ width: 1280, height: 800 });
    }
  });

  it("enters three expenses in a row with Ctrl+Enter, keeping the date and category", async () => {
    await go("/expenses");
    await main().getByRole("button", { name: "Add Expense" }).click();
    const dialog = page().getByRole("dialog", { name: "Add Expense" });
    await dialog.getByLabel("Date *").fill("2026-04-02");
    for (const [description, amount] of [
      ["Twine", "12"],
      ["Salt lick", "30"],
      ["Hoof oil", "18.5"],
    ]) {
      const field = dialog.getByLabel("Description *");
      await field.fill(description);
      await dialog.getByLabel("Amount (GHS) *").fill(amount);
      await page().keyboard.press("Control+Enter");
      // The first field takes the caret again after each save, emptied.
      await dialog.getByLabel("Description *").and(page().locator(":focus")).waitFor();
      assert.equal(await field.inputValue(), "");
    }
    assert.equal(await dialog.getByLabel("Date *").inputValue(), "2026-04-02");
    const stored = await selectRows<{ description: string; date: string }>(
      call,
      "SELECT description, date FROM expenses WHERE date = '2026-04-02' ORDER BY amount",
    );
    assert.deepEqual(
      stored.map((row) => row.description),
      ["Twine", "Hoof oil", "Salt lick"],
    );
    await page().keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
  });
});
