import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { createFarm, origin, register } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";

const account = { fullName: "Ama Mensah", email: "ama@example.com", password: "plover-secret-1" };

const pad = (n: number) => String(n).padStart(2, "0");
/** A day of the month `offset` months from the current local one. */
const dayOfMonth = (offset: number, day: number) => {
  const date = new Date();
  const month = new Date(date.getFullYear(), date.getMonth() + offset, day);
  return `${month.getFullYear()}-${pad(month.getMonth() + 1)}-${pad(month.getDate())}`;
};

/** Minimal reader for the export's quoted fields. */
function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') ((field += '"'), i++);
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") (row.push(field), (field = ""));
    else if (c === "\r" && text[i + 1] === "\n") {
      (row.push(field), rows.push(row), (row = []), (field = ""), i++);
    } else field += c;
  }
  return rows;
}

describe("expenses", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const stat = (title: string) =>
    main().getByRole("group", { name: title }).locator("[data-slot=stat-value]");
  const cardNames = () =>
    main()
      .getByRole("article")
      .evaluateAll((cards) => cards.map((c) => c.getAttribute("aria-label")));
  const addExpense = (expense: Record<string, unknown>) =>
    call("plugin:data|createExpense", {
      farmId,
      expense: { category: "Seeds & Plants", status: "paid", ...expense },
    });
  const filter = async (name: string, option: string) => {
    await main().getByRole("combobox", { name }).click();
    await session.page.getByRole("option", { name: option, exact: true }).click();
  };
  /** Lines of "Expenses by Category" in order: category, share and amount (any currency sign). */
  const breakdownIs = async (expected: [string, string, string][]) => {
    const lines = await main()
      .getByTestId("category-line")
      .evaluateAll((nodes) => nodes.map((node) => node.textContent ?? ""));
    assert.equal(lines.length, expected.length, lines.join(" | "));
    expected.forEach(([category, share, amount], index) => {
      assert.ok(lines[index].startsWith(`${category} ${share}`), lines[index]);
      assert.ok(lines[index].endsWith(amount), lines[index]);
    });
  };

  before(async () => {
    session = await startSession("expenses", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, account);
    await session.page.waitForURL("**/dashboard");
    await createFarm(session.page, "North Field");
    await toast("Farm created successfully!").waitFor();
    farmId = (await selectRows<{ id: string }>(call, "SELECT id FROM farms"))[0].id;
  });
  after(async () => {
    await session?.close();
  });

  it("shows the monthly change against the previous month, +0.0% without one", async () => {
    await addExpense({ description: "Seed maize", amount: 150, date: dayOfMonth(0, 1) });
    await go("/expenses");
    await main().getByRole("article", { name: "Seed maize" }).waitFor();
    assert.equal(await stat("Monthly Change").textContent(), "+0.0%");

    await addExpense({
      description: "Labour crew",
      category: "Labor",
      amount: 200,
      date: dayOfMonth(-1, 28),
      status: "pending",
    });
    await go("/expenses");
    await main().getByRole("article", { name: "Labour crew" }).waitFor();
    assert.equal(await stat("Monthly Change").textContent(), "-25.0%");
  });

  it("records an expense from the dialog and refuses an amount of 0", async () => {
    const { page } = session;
    await main().getByRole("button", { name: "Add Expense" }).click();
    const dialog = page.getByRole("dialog", { name: "Add Expense" });
    await dialog.getByLabel("Description *").fill("Tomato seedlings");
    await dialog.getByLabel("Amount (GHS) *").fill("0");
    await dialog.getByRole("button", { name: "Record Expense" }).click();
    await dialog.getByText("Valid positive amount is required").waitFor();
    await dialog.getByLabel("Amount (GHS) *").fill("-4");
    await dialog.getByRole("button", { name: "Record Expense" }).click();
    await dialog.getByText("Valid positive amount is required").waitFor();
    assert.equal((await selectRows(call, "SELECT id FROM expenses")).length, 2);

    await dialog.getByLabel("Amount (GHS) *").fill("45.5");
    await dialog.getByLabel("Vendor").fill("  Agro Ltd ");
    await dialog.getByRole("switch", { name: "Has Receipt" }).click();
    await dialog.getByLabel("Tags (comma-separated)").fill("seeds, tomatoes");
    await dialog.getByRole("button", { name: "Record Expense" }).click();
    await toast("Expense recorded successfully").waitFor();
    const [row] = await selectRows<Record<string, unknown>>(
      call,
      "SELECT * FROM expenses WHERE description = 'Tomato seedlings'",
    );
    assert.deepEqual(
      [row.amount, row.vendor, row.receipt, row.tags, row.payment_method, row.status],
      [45.5, "Agro Ltd", 1, "seeds, tomatoes", "Credit Card", "paid"],
    );

    await main().getByLabel("Search expenses").fill("tomatoes");
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 1);
    assert.deepEqual(await cardNames(), ["Tomato seedlings"]);
    await main().getByLabel("Search expenses").fill("");
  });

  it("narrows the sums and the category breakdown with the filters, not the monthly change", async () => {
    const { page } = session;
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 3);
    await breakdownIs([
      ["Labor", "50.6%", "200.00"],
      ["Seeds & Plants", "49.4%", "195.50"],
    ]);
    const change = await stat("Monthly Change").textContent();

    await filter("Period", "This Month");
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 2);
    await breakdownIs([["Seeds & Plants", "100.0%", "195.50"]]);
    assert.match((await stat("Total Expenses").textContent()) ?? "", /195\.50$/);
    assert.equal(await stat("Monthly Change").textContent(), change);

    await filter("Period", "All Time");
    await filter("Status", "Pending");
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 1);
    assert.match((await stat("Pending").textContent()) ?? "", /200\.00$/);
    assert.match((await stat("Paid").textContent()) ?? "", /0\.00$/);
    await breakdownIs([["Labor", "100.0%", "200.00"]]);
    await filter("Status", "All Status");
  });

  it("exports the listed expenses as CSV", async () => {
    const { page } = session;
    await addExpense({
      description: 'Fence wire "heavy", 50m',
      category: "Tools & Equipment",
      amount: 1234.5,
      date: dayOfMonth(0, 2),
      vendor: "Hardware, Inc.",
    });
    await go("/expenses");
    await filter("Period", "This Month");
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 3);
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      main().getByRole("button", { name: "Export CSV" }).click(),
    ]);
    assert.match(download.suggestedFilename(), /^expenses-\d{4}-\d{2}-\d{2}\.csv$/);
    const text = readFileSync(await download.path(), "utf8");
    assert.equal(text.charCodeAt(0), 0xfeff);
    const rows = parseCsv(text.slice(1));
    assert.deepEqual(rows[0], [
      "Date",
      "Description",
      "Category",
      "Amount",
      "Currency",
      "Status",
      "Vendor",
      "Payment Method",
      "Receipt",
      "Tags",
    ]);
    assert.deepEqual(
      rows
        .slice(1)
        .map((row) => [row[1], row[3], row[4], row[6]])
        .sort(),
      [
        ['Fence wire "heavy", 50m', "1234.50", "GHS", "Hardware, Inc."],
        ["Seed maize", "150.00", "GHS", ""],
        ["Tomato seedlings", "45.50", "GHS", "Agro Ltd"],
      ],
    );
    assert.ok(rows.slice(1).every((row) => /^\d{4}-\d{2}-\d{2}$/.test(row[0])));
    await toast("Expenses exported successfully").waitFor();
  });

  it("reads a long list a page at a time, with whole-list figures, exports and prints it all", async () => {
    const { page } = session;
    const BULK = 250;
    // Older than everything above, one a day: the newest-first list ends with "Bulk 001".
    await executeSql(
      call,
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2) " +
        "INSERT INTO expenses (id, farm_id, description, category, amount, date, vendor, " +
        "payment_method, status, receipt, tags, created_at, updated_at) " +
        "SELECT 'bulk-' || i, $1, printf('Bulk %03d', i), 'Fuel', 10, " +
        "date('2019-01-01', '+' || i || ' days'), '', '', 'paid', 0, 'diesel', " +
        "'2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z' FROM n",
      [farmId, BULK],
    );
    await go("/expenses");
    const list = main().getByRole("list", { name: "Expenses" });
    await list.getByRole("listitem").first().waitFor();
    // One page read, a screenful drawn, and the figures of the whole list.
    assert.equal(await list.getByRole("listitem").first().getAttribute("aria-setsize"), "100");
    const drawn = () => main().getByRole("article").count();
    assert.ok((await drawn()) <= 30, `${await drawn()} cards drawn`);
    assert.match((await stat("Total Expenses").textContent()) ?? "", /4,130\.00$/);
    await breakdownIs([
      ["Fuel", "60.5%", "2,500.00"],
      ["Tools & Equipment", "29.9%", "1,234.50"],
      ["Labor", "4.8%", "200.00"],
      ["Seeds & Plants", "4.7%", "195.50"],
    ]);

    // Scrolling reads the rest; the page still holds about a screenful.
    const oldest = main().getByRole("article", { name: "Bulk 001" });
    for (let attempt = 0; attempt < 60 && !(await oldest.isVisible()); attempt += 1) {
      await main().evaluate((element) => {
        element.scrollTop = element.scrollHeight;
      });
      await page.waitForTimeout(100);
    }
    await oldest.waitFor();
    assert.equal(await list.getByRole("listitem").first().getAttribute("aria-setsize"), "254");
    assert.ok((await drawn()) <= 30, `${await drawn()} cards drawn at the end`);

    // Every listed expense goes to the file and to paper, not only those read so far.
    await go("/expenses");
    await list.getByRole("listitem").first().waitFor();
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      main().getByRole("button", { name: "Export CSV" }).click(),
    ]);
    const exported = parseCsv(readFileSync(await download.path(), "utf8").slice(1));
    assert.equal(exported.length, 1 + 254);
    assert.deepEqual(exported.at(-1)?.slice(1, 4), ["Bulk 001", "Fuel", "10.00"]);
    await page.evaluate(() => {
      const state = window as unknown as { printed?: number };
      window.print = () => {
        window.dispatchEvent(new Event("beforeprint"));
        state.printed = document.querySelectorAll("main [role=article]").length;
        window.dispatchEvent(new Event("afterprint"));
      };
    });
    await main().getByRole("button", { name: "Print" }).click();
    await page.waitForFunction(() => (window as unknown as { printed?: number }).printed === 254);
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length <= 30);

    // The search narrows on the host, over the rows not read yet too.
    await main().getByLabel("Search expenses").fill("bulk 007");
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 1);
    assert.deepEqual(await cardNames(), ["Bulk 007"]);
    assert.match((await stat("Total Expenses").textContent()) ?? "", /^\D*10\.00$/);
  });
});
