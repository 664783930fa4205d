// Forms that never lose what was typed, and a spreadsheet import that forgives: the discard
// question, a typed date, a day/month/year sheet whose order is found from its own dates, a bad
// row named by the spreadsheet's number and handed back, and ten thousand rows in one go.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { hostCall, selectRows, type HostCall } from "../support/host.ts";

describe("forms that keep what was typed and imports that forgive", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;

  const page = () => session.page;
  const go = (path: string) => page().goto(origin(session.app.url) + path);
  const main = () => page().getByRole("main");
  const question = () => page().getByRole("alertdialog");
  const importDialog = () => page().getByRole("dialog", { name: /^Import .* from a spreadsheet$/ });
  const expenses = (where = "") =>
    selectRows<{ description: string; amount: number; date: string; vendor: string | null }>(
      call,
      `SELECT description, amount, date, vendor FROM expenses WHERE farm_id = $1 ${where} ORDER BY date, description`,
      [farmId],
    );

  before(async () => {
    session = await startSession("forgiving-forms", { pageSql: true });
    call = hostCall(session.app.url);
    await page().goto(session.app.url);
    await register(page(), {
      fullName: "Akosua Mensah",
      email: "akosua@example.com",
      password: "plover-secret-12",
    });
    await page().waitForURL("**/dashboard");
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    farmId = (
      await call<{ id: string }>("plugin:data|createFarm", {
        userId: user.id,
        name: "Nakuru Fresh",
        farmType: "crop",
      })
    ).id;
    await call("plugin:data|importRecords", {
      farmId,
      kind: "inventory",
      rows: [
        { product_name: "Tomatoes", product_type: "finished_goods", quantity: 50, unit: "kg" },
      ],
    });
    await page().evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);
  });
  after(async () => {
    await session?.close();
  });

  it("asks before Escape, the close button or a click outside drops typed text", async () => {
    await go("/sales");
    await main().getByRole("button", { name: "Record Sale" }).click();
    const dialog = page().getByRole("dialog", { name: "Record New Sale" });
    const customer = dialog.getByLabel("Customer Name *");
    await customer.fill("Kwame Mensah");

    await customer.press("Escape");
    await question().getByText("Discard what you typed?").waitFor();
    await question().getByRole("button", { name: "Keep editing" }).click();
    await question().waitFor({ state: "detached" });
    assert.equal(await customer.inputValue(), "Kwame Mensah");

    await dialog.getByRole("button", { name: "Close" }).click();
    await question().getByRole("button", { name: "Keep editing" }).click();
    await page().mouse.click(5, 5);
    await question().getByRole("button", { name: "Discard" }).click();
    await dialog.waitFor({ state: "detached" });

    // Nothing typed, nothing to ask.
    await main().getByRole("button", { name: "Record Sale" }).click();
    await dialog.getByLabel("Customer Name *").waitFor();
    await page().keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    assert.equal(await question().count(), 0);
  });

  it("takes a typed purchase date in the stock dialog", async () => {
    await go("/inventory");
    await main().getByRole("button", { name: "Add Item" }).first().click();
    const dialog = page().getByRole("dialog", { name: "Add Inventory Item" });
    await dialog.getByLabel("Product Name *").fill("Maize Seed");
    await dialog.getByLabel("Quantity *").fill("20");
    const purchased = dialog.getByLabel("Purchase Date");
    await purchased.click();
    // Typed as a person types into the field, in the browser's own order (month/day/year here).
    await page().keyboard.type("03142026");
    assert.equal(await purchased.inputValue(), "2026-03-14");
    await dialog.getByRole("button", { name: "Add Item" }).click();
    await dialog.waitFor({ state: "hidden" });
    const rows = await selectRows<{ purchase_date: string }>(
      call,
      "SELECT purchase_date FROM inventory WHERE product_name = 'Maize Seed'",
    );
    assert.deepEqual(rows, [{ purchase_date: "2026-03-14" }]);
  });

  it("reads a day/month/year sheet, maps Paid to, and imports the good rows with the bad one returned", async () => {
    await go("/expenses");
    await main().getByRole("button", { name: "Import" }).click();
    const csv = [
      "Description,Category,Amount,Paid to,Date",
      "Dairy meal,Feed,1200,Agro Vet,02/03/2026",
      "Diesel,Fuel,80,Total Energies,30/03/2026",
      "",
      "Hoe,Tools & Equipment,45,Hardware,31/02/2026",
      "Seedlings,Seeds & Plants,300,Kenya Seed,05/03/2026",
    ].join("\n");
    await importDialog()
      .getByLabel("Spreadsheet file")
      .setInputFiles({ name: "costs.csv", mimeType: "text/csv", buffer: Buffer.from(csv) });
    const dialog = importDialog();
    assert.equal(await dialog.getByLabel("Vendor").inputValue(), "Paid to");
    assert.equal(await dialog.getByLabel("Dates written as").inputValue(), "dmy");
    await dialog
      .getByText('Dates read as day/month/year: "30/03/2026" in row 3 can only be read that way.')
      .waitFor();

    await dialog.getByRole("button", { name: "Check rows" }).click();
    await dialog.getByRole("table").waitFor();
    await dialog.getByText("1 of 4 rows need fixing", { exact: false }).waitFor();
    // The blank line counts: the hoe is on the spreadsheet's row 5.
    const bad = dialog.getByRole("row").filter({ hasText: "Hoe" });
    assert.match(
      (await bad.textContent()) ?? "",
      /^5.*Row 5: Date "31\/02\/2026" is not a date written as day\/month\/year$/,
    );
    assert.equal(await dialog.getByRole("button", { name: "Import 4 rows" }).isDisabled(), true);

    const download = page().waitForEvent("download");
    await dialog.getByRole("button", { name: "Download refused rows" }).click();
    const file = await readFile((await (await download).path()) ?? "", "utf8");
    assert.deepEqual(file.replace(/^\uFEFF/, "").split("\r\n"), [
      '"Row","Description","Category","Amount","Paid to","Date","Why refused"',
      '"5","Hoe","Tools & Equipment","45","Hardware","31/02/2026","Date ""31/02/2026"" is not a date written as day/month/year"',
      "",
    ]);

    await dialog.getByRole("button", { name: "Import the 3 good rows" }).click();
    await dialog
      .getByText("Imported 3 expenses from costs.csv. 1 row was refused and left out.")
      .waitFor();
    await dialog.getByRole("button", { name: "Done" }).click();
    assert.deepEqual(await expenses(), [
      { description: "Dairy meal", amount: 1200, date: "2026-03-02", vendor: "Agro Vet" },
      { description: "Seedlings", amount: 300, date: "2026-03-05", vendor: "Kenya Seed" },
      { description: "Diesel", amount: 80, date: "2026-03-30", vendor: "Total Energies" },
    ]);
  });

  it("imports a spreadsheet of 10,000 rows × 8 columns in one go, with progress", async () => {
    await go("/expenses");
    await main().getByRole("button", { name: "Import" }).click();
    const lines = ["Description,Category,Amount,Date,Vendor,Payment method,Status,Tags"];
    for (let i = 1; i <= 10_000; i++) {
      const day = String((i % 28) + 1).padStart(2, "0");
      lines.push(
        `Season cost ${i},Labor,${(i % 500) + 1}.25,2025-07-${day},Casual crew ${i % 40},Mobile Money,paid,bulk`,
      );
    }
    await importDialog()
      .getByLabel("Spreadsheet file")
      .setInputFiles({
        name: "season.csv",
        mimeType: "text/csv",
        buffer: Buffer.from(lines.join("\r\n")),
      });
    const dialog = importDialog();
    await dialog.getByText("season.csv: 10000 rows.", { exact: false }).waitFor();
    await dialog.getByRole("button", { name: "Check rows" }).click();
    await dialog.getByText("All 10000 rows are ready to import.").waitFor({ timeout: 120_000 });
    await dialog.getByRole("button", { name: "Import 10000 rows" }).click();
    await dialog.getByRole("progressbar").first().waitFor();
    await dialog
      .getByText("Imported 10000 expenses from season.csv.")
      .waitFor({ timeout: 120_000 });
    const [{ n }] = await selectRows<{ n: number }>(
      call,
      "SELECT COUNT(*) AS n FROM expenses WHERE farm_id = $1 AND tags = 'bulk'",
      [farmId],
    );
    assert.equal(n, 10_000);
  });
});
