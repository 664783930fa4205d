import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { startSession, tempDir, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { hostCall, type HostCall } from "../support/host.ts";

const owner = { fullName: "Ama Owusu", email: "owner@example.com", password: "plover-secret-1" };

describe("search and lot trace", () => {
  let session: Session;
  let call: HostCall;
  let farmId = "";
  let cycleId = "";
  let batchId = "";
  let itemId = "";
  let amaSaleId = "";

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  // Invoice numbers as the host gave them, by sale id.
  const numbers = new Map<string, string>();
  const invoiceNo = (id: string) => numbers.get(id) ?? "";
  const data = <T>(operation: string, args: Record<string, unknown>) =>
    call<T>(`plugin:data|${operation}`, args);
  const sell = async (customer: string, quantity: number, day: string) => {
    const sale = await data<{ id: string; invoice_number: string }>("recordSale", {
      farmId,
      sale: {
        inventory_id: itemId,
        crop_cycle_id: cycleId,
        quantity,
        unit_price: 9,
        unit: "packages",
        quality_grade: "standard",
        packaging_type: "bags",
        sale_date: day,
        customer_name: customer,
        payment_terms: "immediate",
      },
    });
    numbers.set(sale.id, sale.invoice_number);
    return sale.id;
  };

  before(async () => {
    session = await startSession("trace");
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    const user = await data<{ id: string }>("getCurrentUser", {});
    farmId = (
      await data<{ id: string }>("createFarm", {
        userId: user.id,
        name: "Asante Farm",
        farmType: "crop",
      })
    ).id;
    const cropType = await data("createCropType", {
      farmId,
      form: { name: "Tomatoes", variety: "Roma", yield_unit: "kg", area_unit: "acres" },
    });
    const cycle = await data<{ id: string }>("startCropCycle", {
      cropType,
      farmId,
      form: {
        cycle_name: "Tomatoes - 2025 Spring",
        planting_date: "2025-03-01",
        area_planted: 2.5,
      },
      usages: [],
    });
    cycleId = cycle.id;
    await data("harvestCropCycle", { cycleId, harvestDate: "2025-06-10", actualYield: 110 });
    const processed = await data<{ batch: { id: string }; inventoryItem: { id: string } }>(
      "processHarvest",
      {
        farmId,
        cycle: { ...cycle, name: "Tomatoes" },
        harvest: { quantity: 110, unit: "kg", quality_grade: "good", harvest_date: "2025-06-10" },
        productName: "Tomatoes (Roma)",
        classification: "finished_goods",
        salesChannels: [],
        unitCost: 4,
        repackaging: { package_size: 5, package_unit: "kg", packaging_type: "bags" },
      },
    );
    batchId = processed.batch.id;
    itemId = processed.inventoryItem.id;
    await sell("Kofi Grocers", 8, "2025-06-12");
    amaSaleId = await sell("Ama Foods", 5, "2025-06-14");
    await data("recordInventoryLoss", {
      itemId,
      quantityLost: 2,
      lossType: "spoilage",
      reason: "soft fruit",
    });
    await session.page.reload();
  });
  after(async () => {
    await session?.close();
  });

  it("Ctrl+K finds the stock item by part of its lot number and Enter opens it", async () => {
    const { page } = session;
    await go("/dashboard");
    await page.getByRole("button", { name: "User menu" }).waitFor();
    await page.keyboard.press("Control+k");
    const palette = page.getByRole("dialog", { name: "Search" });
    const input = palette.getByRole("combobox", { name: "Search records" });
    await input.waitFor();
    assert.equal(await input.evaluate((element) => element === document.activeElement), true);

    // Typed text is plain text, never syntax.
    await input.fill('" OR 1=1 --');
    await palette.getByText(/No records match/).waitFor();

    await input.fill("0610-00");
    const stock = palette.getByRole("option", { name: /Tomatoes \(Roma\)/ });
    const batch = palette
      .getByRole("group", { name: "Harvest batches" })
      .getByRole("option", { name: /TOM-20250610-001/ });
    await stock.waitFor();
    await batch.waitFor();
    assert.equal(await stock.getAttribute("aria-selected"), "true");
    await input.press("ArrowDown");
    assert.equal(await stock.getAttribute("aria-selected"), "false");
    assert.equal(await batch.getAttribute("aria-selected"), "true");
    await input.press("ArrowUp");
    assert.equal(await stock.getAttribute("aria-selected"), "true");
    await input.press("Enter");

    await page.waitForURL(`**/inventory/${itemId}`);
    await main().getByRole("heading", { name: "Tomatoes (Roma)" }).waitFor();
    assert.equal(await palette.count(), 0);

    // The header field opens it too, and Escape closes it.
    await page.getByRole("searchbox", { name: "Search" }).click();
    await input.waitFor();
    await input.press("Escape");
    await palette.waitFor({ state: "detached" });
  });

  it("opens the lot's trace from the stock item and shows both customers", async () => {
    const { page } = session;
    await go(`/inventory/${itemId}`);
    await main().getByRole("link", { name: "TOM-20250610-001" }).click();
    await page.waitForURL(`**/trace/${batchId}`);

    await main().getByRole("heading", { name: "Lot TOM-20250610-001" }).waitFor();
    const customers = main().getByRole("region", { name: "Customers" });
    await customers.getByText("Kofi Grocers").waitFor();
    await customers.getByText("Ama Foods").waitFor();
    const figure = (label: string) =>
      main().getByRole("group", { name: label, exact: true }).innerText();
    assert.match(await figure("Harvested"), /110 kg/);
    assert.match(await figure("Packaged"), /22 packages/);
    assert.match(await figure("Sold"), /13 packages/);
    assert.match(await figure("Lost"), /2 packages/);
    assert.match(await figure("In Stock"), /7 packages/);
    await main().getByText("The figures reconcile: 22 packaged − 13 sold − 2 lost").waitFor();
    const field = main().getByRole("region", { name: "Field" });
    await field.getByText("2.5 acres").waitFor();
    await field.getByText("Mar 1, 2025").waitFor();

    // The printed lot report, alone and on one page.
    await page.emulateMedia({ media: "print" });
    const report = page.locator("[data-print-only]");
    assert.equal(await report.isVisible(), true);
    assert.equal(await main().isVisible(), false);
    const text = await report.innerText();
    assert.match(text, /Lot Report TOM-20250610-001/);
    assert.match(text, /Kofi Grocers/);
    assert.match(text, /Ama Foods/);
    const folder = tempDir("trace-pdf");
    const pdf = path.join(folder, "lot.pdf");
    try {
      writeFileSync(pdf, await page.pdf({ format: "A4" }));
      assert.match(execFileSync("pdfinfo", [pdf]).toString(), /^Pages:\s+1$/m);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    await page.emulateMedia({ media: "screen" });
  });

  it("traces a sale row back to its lot and cycle", async () => {
    const { page } = session;
    await go("/sales");
    const invoice = invoiceNo(amaSaleId);
    const row = main().getByRole("row").filter({ hasText: "Ama Foods" });
    await row.getByRole("link", { name: `Trace ${invoice}` }).click();
    await page.waitForURL(`**/trace/sale/${amaSaleId}`);

    await main()
      .getByRole("heading", { name: `Trace of ${invoice}` })
      .waitFor();
    await main().getByRole("heading", { name: "Lot TOM-20250610-001" }).waitFor();
    const current = main().getByRole("region", { name: "Customers" }).locator("[aria-current]");
    assert.match(await current.innerText(), /Ama Foods/);
    await main()
      .getByRole("region", { name: "Field" })
      .getByRole("link", { name: "Tomatoes - 2025 Spring" })
      .click();
    await page.waitForURL(`**/farms/${farmId}/crops/${cycleId}`);
    await main().getByRole("heading", { name: "Tomatoes - 2025 Spring" }).waitFor();
    // And forwards again from the cycle's batches.
    await main()
      .getByRole("region", { name: "Harvest Batches" })
      .getByRole("link", { name: "TOM-20250610-001" })
      .click();
    await page.waitForURL(`**/trace/${batchId}`);
  });
});
