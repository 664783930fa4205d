import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";

const owner = { fullName: "Ama Owusu", email: "owner@example.com", password: "plover-secret-1" };

interface SaleRow {
  id: string;
  customer_name: string;
  total_value: number;
  final_amount: number;
  net_amount: number;
  crop_cycle_id: string | null;
  invoice_number: string;
}

describe("sales screens", () => {
  let session: Session;
  let call: HostCall;
  let farmId = "";
  let yamId = "";

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const row = (text: string) => main().getByRole("row").filter({ hasText: text });
  const figure = (title: string) => main().getByRole("group", { name: title, exact: true });
  const sales = () =>
    selectRows<SaleRow>(call, "SELECT * FROM sales WHERE farm_id = $1 ORDER BY rowid", [farmId]);
  const addItem = async (fields: Record<string, unknown>) =>
    (
      await call<{ id: string }>("plugin:data|createInventoryItem", {
        farmId,
        item: { product_type: "finished_goods", unit: "kg", ...fields },
      })
    ).id;

  before(async () => {
    session = await startSession("sales", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    farmId = (
      await call<{ id: string }>("plugin:data|createFarm", {
        userId: user.id,
        name: "Asante Farm",
        location: "Kumasi",
        farmType: "crop",
      })
    ).id;
    yamId = await addItem({ product_name: "Yam Tubers", quantity: 10, unit_cost: 25 });
    await addItem({ product_name: "Cassava", quantity: 5, unit_cost: 3, quality_grade: "grade_a" });
    await addItem({ product_name: "Empty Crate", quantity: 0 });
    await session.page.reload();
  });
  after(async () => {
    await session?.close();
  });

  it("refuses in order, then sells the whole stock of an item in one step", async () => {
    const { page } = session;
    await go("/sales");
    await main().getByText("No sales transactions found matching the criteria.").waitFor();
    await main().getByRole("button", { name: "Record Sale" }).click();
    const dialog = page.getByRole("dialog", { name: "Record New Sale" });
    const submit = dialog.getByRole("button", { name: "Record Sale" });

    await dialog.getByLabel("Select Product *").click();
    await page.getByRole("option", { name: "Cassava (5 kg available)" }).waitFor();
    assert.equal(await page.getByRole("option", { name: /Empty Crate/ }).count(), 0);
    await page.keyboard.press("Escape");

    const refusals: [() => Promise<void>, string][] = [
      [async () => {}, "Please select a product"],
      [
        async () => {
          await dialog.getByLabel("Select Product *").click();
          await page.getByRole("option", { name: "Yam Tubers (10 kg available)" }).click();
        },
        "Please enter a valid quantity greater than 0",
      ],
      [
        () => dialog.getByLabel("Quantity * (kg)").fill("11"),
        "Insufficient stock. Only 10 kg available.",
      ],
      [
        async () => {
          await dialog.getByLabel("Quantity * (kg)").fill("10");
          await dialog.getByLabel("Unit Price (GHS) *").fill("-1");
        },
        "Please enter a valid unit price",
      ],
      [() => dialog.getByLabel("Unit Price (GHS) *").fill("25"), "Please enter customer name"],
    ];
    for (const [step, message] of refusals) {
      await step();
      await submit.click();
      await toast(message).waitFor();
    }
    assert.deepEqual(await sales(), [], "a refused sale writes nothing");

    await dialog.getByLabel("Customer Name *").fill("Kwame Mensah");
    await dialog.getByLabel("Customer Contact").fill("+233 24 111 2222");
    await dialog.getByLabel("Discount (%)").fill("10");
    await dialog.getByLabel("Tax (%)").fill("15");
    await dialog.getByText("GHS 258.75").waitFor();
    await submit.click();
    await toast("Sale recorded successfully!").waitFor();
    await dialog.waitFor({ state: "hidden" });
    await row("Kwame Mensah").getByText("GHS 258.75").waitFor();

    const [sale] = await sales();
    assert.equal(sale?.final_amount, 258.75);
    assert.equal(sale?.net_amount, 258.75);
    const [item] = await selectRows<{ quantity: number; status: string }>(
      call,
      "SELECT quantity, status FROM inventory WHERE id = $1",
      [yamId],
    );
    assert.deepEqual(item, { quantity: 0, status: "out_of_stock" });
    assert.deepEqual(
      await selectRows(
        call,
        "SELECT movement_type, quantity_change, reason FROM inventory_movements WHERE inventory_id = $1",
        [yamId],
      ),
      [{ movement_type: "out", quantity_change: -10, reason: "Sale to Kwame Mensah" }],
    );
  });

  it("accepts a price of 0 and stores a sale without crop cycle", async () => {
    const { page } = session;
    await main().getByRole("button", { name: "Record Sale" }).click();
    const dialog = page.getByRole("dialog", { name: "Record New Sale" });
    await dialog.getByLabel("Select Product *").click();
    await page.getByRole("option", { name: "Cassava (5 kg available)" }).click();
    assert.equal(await dialog.getByLabel("Unit Price (GHS) *").inputValue(), "3");
    await dialog.getByLabel("Quantity * (kg)").fill("2");
    await dialog.getByLabel("Unit Price (GHS) *").fill("0");
    await dialog.getByLabel("Customer Name *").fill("Efua Sam");
    await dialog.getByRole("button", { name: "Record Sale" }).click();
    await toast("Sale recorded successfully!").last().waitFor();
    await row("Efua Sam").getByText("GHS 0.00").waitFor();
    const stored = (await sales()).find((sale) => sale.customer_name === "Efua Sam");
    assert.equal(stored?.total_value, 0);
    assert.equal(stored?.crop_cycle_id, null);
  });

  it("moves a paid sale from receivables to collected payments", async () => {
    const { page } = session;
    await figure("Unpaid Receivables").getByText("GHS 258.75").waitFor();
    await figure("Collected Payments").getByText("GHS 0.00").waitFor();
    await figure("Total Invoices").getByText("2").waitFor();
    const [sale] = await sales();
    await row("Kwame Mensah").getByLabel(`Payment status of ${sale!.invoice_number}`).click();
    await page.getByRole("option", { name: "Paid", exact: true }).click();
    await toast("Payment status updated to paid").waitFor();
    await figure("Collected Payments").getByText("GHS 258.75").waitFor();
    await figure("Unpaid Receivables").getByText("GHS 0.00").waitFor();
    await figure("Total Sales Value").getByText("GHS 258.75").waitFor();
    await row("Kwame Mensah").getByText("Paid", { exact: true }).first().waitFor();

    await row("Kwame Mensah").getByLabel(`Delivery status of ${sale!.invoice_number}`).click();
    await page.getByRole("option", { name: "In Transit" }).click();
    await toast("Delivery status updated to in transit").waitFor();
  });

  it("finds a sale by its invoice number typed in capitals", async () => {
    const [kwame, efua] = await sales();
    const search = main().getByLabel("Search sales");
    await search.fill(`INV-${kwame!.id.slice(0, 4).toUpperCase()}`);
    await row(kwame!.invoice_number).waitFor();
    if (!efua!.id.startsWith(kwame!.id.slice(0, 4))) {
      await row("Efua Sam").waitFor({ state: "detached" });
    }
    await search.fill("nobody at all");
    await main().getByText("No sales transactions found matching the criteria.").waitFor();
    await search.fill("");
    await row("Efua Sam").waitFor();
  });

  it("shows the invoice with its totals and prints only the invoice", async () => {
    const { page } = session;
    const [kwame, efua] = await sales();
    await row("Kwame Mensah").getByRole("button", { name: "Invoice" }).click();
    const dialog = page.getByRole("dialog", { name: `Invoice ${kwame!.invoice_number}` });
    const totals = dialog.getByRole("definition");
    const lines = async () => {
      const terms = await dialog.getByRole("term").allTextContents();
      const values = await totals.allTextContents();
      return terms.map((term, index) => `${term} ${values[index]}`);
    };
    await dialog.getByText("Yam Tubers", { exact: true }).waitFor();
    assert.deepEqual(await lines(), [
      "Subtotal: GHS 250.00",
      "Discount (10%): -GHS 25.00",
      "Tax (15%): +GHS 33.75",
      "Total Amount: GHS 258.75",
      "Amount Paid: -GHS 258.75",
      "Balance Due: GHS 0.00",
    ]);
    await dialog.getByText("Contact: +233 24 111 2222").waitFor();
    await dialog.getByText("Payment: paid").waitFor();
    await dialog.getByText("Delivery: in transit").waitFor();
    await dialog.getByText("Asante Farm").waitFor();

    await page.emulateMedia({ media: "print" });
    assert.equal(await dialog.isVisible(), false, "the dialog itself is not printed");
    const printed = page.locator("[data-print-only]");
    assert.equal(await printed.isVisible(), true);
    assert.match(await printed.innerText(), /Total Amount:\s*GHS 258\.75/);
    assert.equal(
      await printed.evaluate((element) => getComputedStyle(element).color),
      "rgb(0, 0, 0)",
    );
    await page.emulateMedia({ media: "screen" });
    await page.keyboard.press("Escape");

    await row("Efua Sam").getByRole("button", { name: "Invoice" }).click();
    const free = page.getByRole("dialog", { name: `Invoice ${efua!.invoice_number}` });
    await free.getByText("Total Amount:").waitFor();
    assert.deepEqual(await free.getByRole("term").allTextContents(), [
      "Subtotal:",
      "Total Amount:",
      "Balance Due:",
    ]);
  });

  it("reads a long list a page at a time: host search, whole-list figures, a screenful of rows", async () => {
    const { page } = session;
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    const bigFarm = (
      await call<{ id: string }>("plugin:data|createFarm", { userId: user.id, name: "Big Market" })
    ).id;
    // 250 sales in one statement: Buyer 250 is the newest; sale n is worth n, every fifth paid.
    await executeSql(
      call,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250)
       INSERT INTO sales (id, farm_id, quantity, unit, unit_price, total_value, final_amount,
         quality_grade, packaging_type, sale_date, customer_name, payment_terms, payment_status,
         created_at, updated_at)
       SELECT printf('%08x-0000-4000-8000-000000000000', i), $1, 1, 'kg', i, i, i, 'standard',
         'bulk', '2026-01-01', printf('Buyer %03d', i), 'immediate',
         CASE WHEN i % 5 = 0 THEN 'paid' ELSE 'pending' END,
         printf('2026-01-01T00:00:%02d.%03dZ', i / 1000, i % 1000), '2026-01-01T00:00:00.000Z'
       FROM n`,
      [bigFarm],
    );
    const pages: { offset?: number; search?: string }[] = [];
    page.on("request", (request) => {
      const body = request.postDataJSON() as { cmd?: string; args?: object } | null;
      if (body?.cmd === "plugin:data|listSalesPage") pages.push(body.args ?? {});
    });
    await page.evaluate((id) => localStorage.setItem("selected_farm_id", id), bigFarm);
    await go("/sales");
    const buyers = main()
      .getByRole("row")
      .filter({ hasText: /Buyer \d{3}/ });
    await buyers.first().filter({ hasText: "Buyer 250" }).waitFor();

    // The cards count every sale, not the first page.
    await figure("Total Invoices").getByText("250", { exact: true }).waitFor();
    await figure("Total Sales Value").getByText("GHS 31,375.00").waitFor();
    await figure("Collected Payments").getByText("GHS 6,375.00").waitFor();
    await figure("Unpaid Receivables").getByText("GHS 25,000.00").waitFor();
    assert.deepEqual(
      pages.map((args) => args.offset),
      [0],
    );
    const drawn = await buyers.count();
    assert.ok(drawn > 0 && drawn <= 60, `${drawn} rows drawn`);

    // Scrolling reads on, and the rows on screen stay put when the next page arrives (held
    // back here until a row's place is taken), without the browser's scroll anchoring, which
    // not every web view has.
    await page.addStyleTag({ content: "* { overflow-anchor: none !important; }" });
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route("**/ipc", async (route) => {
      const body = route.request().postDataJSON() as { args?: { offset?: number } } | null;
      if (body?.args?.offset === 200) await held;
      await route.continue();
    });
    for (let attempt = 0; attempt < 80 && pages.length < 3; attempt += 1) {
      await main().evaluate((element) => {
        element.scrollTop += 300;
      });
      await page.waitForTimeout(100);
    }
    assert.equal(pages.at(-1)?.offset, 200);
    const onScreen = buyers.filter({ visible: true }).last();
    const name = (await onScreen.innerText()).match(/Buyer \d{3}/)![0];
    const before = (await row(name).boundingBox())!.y;
    const arrived = page.waitForResponse((response) =>
      response.request().postData()!.includes('"offset":200'),
    );
    release();
    await arrived;
    await page.waitForTimeout(300);
    assert.equal((await row(name).boundingBox())!.y, before, `${name} stays put`);
    await page.unroute("**/ipc");

    for (let attempt = 0; attempt < 60 && !(await row("Buyer 001").isVisible()); attempt += 1) {
      await main().evaluate((element) => {
        element.scrollTop = element.scrollHeight;
      });
      await page.waitForTimeout(100);
    }
    await row("Buyer 001").waitFor();
    assert.deepEqual(
      pages.map((args) => args.offset),
      [0, 100, 200],
    );
    const atEnd = await buyers.count();
    assert.ok(atEnd <= 60, `${atEnd} rows drawn at the end`);

    // The search runs on the host: it finds sales not read yet, by name or by invoice number.
    await main().evaluate((element) => {
      element.scrollTop = 0;
    });
    const search = main().getByLabel("Search sales");
    for (const [text, found] of [
      ["buyer 007", "Buyer 007"],
      ["INV-0000000A", "Buyer 010"],
    ]) {
      await search.fill(text!);
      await row(found!).waitFor();
      assert.equal(await buyers.count(), 1);
      assert.equal(pages.at(-1)?.search, text);
    }
    await figure("Total Invoices").getByText("250", { exact: true }).waitFor();
    await search.fill("");
    await row("Buyer 250").waitFor();
  });
});
