import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { hostCall, selectRows, type HostCall } from "../support/host.ts";

const owner = { fullName: "Abena Owusu", email: "abena@example.com", password: "plover-secret-1" };

interface StoredSale {
  id: string;
  invoice_number: string;
  customer_id: string | null;
  due_date: string;
  sale_date: string;
  payment_status: string;
}

/** "GHS 1,234.50" as a number. */
const amountOf = (text: string) => Number(text.replace(/[^\d.-]/g, ""));

function csvRows(text: string): string[][] {
  return text
    .replace(/^\uFEFF/, "")
    .trim()
    .split("\r\n")
    .map((line) => [...line.matchAll(/"((?:[^"]|"")*)"/g)].map((match) => match[1]!));
}

describe("invoices fit to send", () => {
  let session: Session;
  let call: HostCall;
  let farmId = "";
  let customerId = "";

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const row = (text: string) => main().getByRole("row").filter({ hasText: text });
  const figure = (title: string) => main().getByRole("group", { name: title, exact: true });
  const sales = () =>
    selectRows<StoredSale>(call, "SELECT * FROM sales WHERE farm_id = $1 ORDER BY rowid", [farmId]);

  before(async () => {
    session = await startSession("invoicing", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    farmId = (
      await call<{ id: string }>("plugin:data|createFarm", {
        userId: user.id,
        name: "Owusu Farm",
        location: "Techiman",
        farmType: "crop",
      })
    ).id;
    await call("plugin:data|createInventoryItem", {
      farmId,
      item: {
        product_name: "Plantain",
        product_type: "finished_goods",
        unit: "kg",
        quantity: 50,
        unit_cost: 25,
      },
    });
    customerId = (
      await call<{ id: string }>("plugin:data|saveCustomer", {
        farmId,
        customer: { name: "Kumasi Fresh Market", contact: "+233 20 555 0101" },
      })
    ).id;
    await session.page.reload();
  });
  after(async () => {
    await session?.close();
  });

  it("keeps the seller's invoicing details in farm settings", async () => {
    const { page } = session;
    await go(`/farms/${farmId}/settings`);
    await main().getByRole("tab", { name: "Invoicing" }).click();
    await main().getByLabel("Business Name").fill("Owusu Plantain Co.");
    await main().getByLabel("Phone").fill("+233 24 777 8888");
    await main().getByLabel("Tax Number").fill("GH-TIN-0042");
    await main().getByLabel("Payment Details").fill("Mobile money 024 777 8888");
    await main().getByLabel("Invoice Prefix").fill("INV");
    await main().getByRole("button", { name: "Save Settings" }).click();
    await toast("Farm settings saved successfully!").waitFor();
    const [stored] = await selectRows<Record<string, string | null>>(
      call,
      "SELECT business_name, phone, tax_number, invoice_prefix FROM farm_invoicing WHERE farm_id = $1",
      [farmId],
    );
    assert.deepEqual(stored, {
      business_name: "Owusu Plantain Co.",
      phone: "+233 24 777 8888",
      tax_number: "GH-TIN-0042",
      invoice_prefix: "INV",
    });
    await page.reload();
  });

  it("records two sales to one customer picked by type-ahead, numbered in turn", async () => {
    const { page } = session;
    await go("/sales");
    for (const [quantity, useKeyboard] of [
      ["4", false],
      ["2", true],
    ] as const) {
      await main().getByRole("button", { name: "Record Sale" }).click();
      const dialog = page.getByRole("dialog", { name: "Record New Sale" });
      await dialog.getByLabel("Select Product *").click();
      await page.getByRole("option", { name: /^Plantain/ }).click();
      await dialog.getByLabel("Quantity * (kg)").fill(quantity);
      await dialog.getByLabel("Unit Price (GHS) *").fill("25");
      const name = dialog.getByLabel("Customer Name *");
      await name.fill("kumasi");
      const option = page.getByRole("option", { name: /Kumasi Fresh Market/ });
      await option.waitFor();
      if (useKeyboard) {
        await name.press("ArrowDown");
        await name.press("Enter");
      } else {
        await option.click();
      }
      assert.equal(await name.inputValue(), "Kumasi Fresh Market");
      assert.equal(await dialog.getByLabel("Customer Contact").inputValue(), "+233 20 555 0101");
      await dialog.getByLabel("Payment Terms").click();
      await page.getByRole("option", { name: "Net 30 Days" }).click();
      await dialog.getByRole("button", { name: "Record Sale" }).click();
      await toast("Sale recorded successfully!").last().waitFor();
      await dialog.waitFor({ state: "hidden" });
    }
    const stored = await sales();
    const year = stored[0]!.sale_date.slice(0, 4);
    assert.deepEqual(
      stored.map((sale) => [sale.invoice_number, sale.customer_id]),
      [
        [`INV-${year}-0001`, customerId],
        [`INV-${year}-0002`, customerId],
      ],
    );
    const due = new Date(`${stored[0]!.sale_date}T00:00:00Z`);
    due.setUTCDate(due.getUTCDate() + 30);
    assert.equal(stored[0]!.due_date, due.toISOString().slice(0, 10));
    await row(`INV-${year}-0001`).waitFor();
    await row(`INV-${year}-0002`).waitFor();
    assert.equal(
      (await selectRows(call, "SELECT id FROM customers WHERE farm_id = $1", [farmId])).length,
      1,
      "no second customer of the same name",
    );
  });

  it("takes a part payment: partial, with the balance on the invoice and the customer page", async () => {
    const { page } = session;
    const [first] = await sales();
    const number = first!.invoice_number;
    await row(number)
      .getByRole("button", { name: `Record payment for ${number}` })
      .click();
    const pay = page.getByRole("dialog", { name: "Record Payment" });
    const amount = pay.getByLabel("Amount (GHS) *");
    assert.equal(await amount.inputValue(), "100.00", "the balance is offered");
    await amount.fill("100.01");
    await pay.getByRole("button", { name: "Record Payment" }).click();
    await toast("Payment is more than the balance due").waitFor();
    await amount.fill("40");
    await pay.getByRole("button", { name: "Record Payment" }).click();
    await toast(`Payment recorded for ${number}`).waitFor();
    await row(number).getByText("Partial", { exact: true }).first().waitFor();
    assert.equal((await sales())[0]!.payment_status, "partial");

    await row(number).getByRole("button", { name: "Invoice" }).click();
    const invoice = page.getByRole("dialog", { name: `Invoice ${number}` });
    await invoice.getByText("Balance Due:").waitFor();
    const terms = await invoice.getByRole("term").allTextContents();
    const values = await invoice.getByRole("definition").allTextContents();
    assert.deepEqual(
      terms.map((term, index) => `${term} ${values[index]}`),
      [
        "Subtotal: GHS 100.00",
        "Total Amount: GHS 100.00",
        "Amount Paid: -GHS 40.00",
        "Balance Due: GHS 60.00",
      ],
    );
    const seller = invoice.getByLabel("Seller").first();
    for (const text of ["Owusu Plantain Co.", "Phone: +233 24 777 8888", "Tax No: GH-TIN-0042"]) {
      await seller.getByText(text).waitFor();
    }
    await invoice.getByText("Mobile money 024 777 8888").first().waitFor();
    await invoice
      .getByText(/^Due Date: /)
      .first()
      .waitFor();
    assert.doesNotMatch(await invoice.innerText(), /Ghana/);
    await page.keyboard.press("Escape");

    await go("/sales/customers");
    await main().getByRole("link", { name: "Kumasi Fresh Market" }).click();
    await page.waitForURL(`**/sales/customers/${customerId}`);
    await figure("Total Invoiced").getByText("GHS 150.00").waitFor();
    await figure("Total Paid").getByText("GHS 40.00").waitFor();
    await figure("Balance Due").getByText("GHS 110.00").waitFor();
    await row(number).getByText("GHS 60.00").waitFor();
  });

  it("exports the unpaid view as CSV summing to the outstanding card", async () => {
    const { page } = session;
    await go("/sales");
    await figure("Unpaid Receivables").getByText("GHS 110.00").waitFor();
    const card = await figure("Unpaid Receivables").locator("p").nth(1).innerText();
    await go("/sales/unpaid");
    await figure("Not yet due").getByText("GHS 110.00").waitFor();
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      main().getByRole("button", { name: "Export CSV" }).click(),
    ]);
    const [header, ...lines] = csvRows(readFileSync(await download.path(), "utf8"));
    const balance = header!.indexOf("Balance");
    const sum = lines.reduce((total, line) => total + Number(line[balance]), 0);
    assert.equal(lines.length, 2);
    assert.equal(sum.toFixed(2), amountOf(card).toFixed(2));
  });

  it("fits the sales table at 1280×800 and shows cards on a narrow window", async () => {
    const { page } = session;
    await page.setViewportSize({ width: 1280, height: 800 });
    await go("/sales");
    const [first] = await sales();
    await row(first!.invoice_number).getByRole("button", { name: "Invoice" }).waitFor();
    const widths = await main()
      .locator("table")
      .first()
      .evaluate((table) => [table.parentElement!.scrollWidth, table.parentElement!.clientWidth]);
    assert.ok(widths[0]! <= widths[1]!, `no sideways scrolling: ${widths.join(" > ")}`);
    const cut = await row(first!.invoice_number)
      .locator("button[role=combobox], [role=combobox]")
      .evaluateAll((boxes) => boxes.filter((box) => box.scrollWidth > box.clientWidth).length);
    assert.equal(cut, 0, "every status reads in full");
    for (const name of ["Invoice", `Trace ${first!.invoice_number}`]) {
      const action = row(first!.invoice_number).getByRole(name === "Invoice" ? "button" : "link", {
        name,
      });
      assert.ok(await action.isVisible(), `${name} is visible`);
    }
    await page.setViewportSize({ width: 800, height: 800 });
    await main().locator("thead").first().waitFor({ state: "hidden" });
    const cells = await row(first!.invoice_number)
      .locator("td[data-label]")
      .evaluateAll((tds) => tds.map((td) => getComputedStyle(td).display));
    assert.ok(
      cells.every((display) => display === "block"),
      "each row is a card",
    );
    await page.setViewportSize({ width: 1280, height: 800 });
  });
});
