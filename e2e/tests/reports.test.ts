import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Download, Page } from "playwright-core";
import { startSession, tempDir, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { hostCall, type HostCall } from "../support/host.ts";

const owner = { fullName: "Ama Owusu", email: "owner@example.com", password: "plover-secret-1" };
const YEAR = "/reports?period=custom&from=2025-01-01&to=2025-12-31";

/** The rows of a downloaded CSV as Python's csv module reads them, header names as keys. */
async function pythonRows(download: Download): Promise<Record<string, string>[]> {
  const script =
    "import csv, json, sys\n" +
    "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n" +
    "    print(json.dumps(list(csv.DictReader(f))))";
  return JSON.parse(execFileSync("python3", ["-c", script, await download.path()]).toString());
}

/** How many pages the printed page takes on A4 and on Letter. */
async function printedPages(page: Page): Promise<number[]> {
  const folder = tempDir("reports-pdf");
  try {
    const pages: number[] = [];
    for (const format of ["A4", "Letter"]) {
      const pdf = path.join(folder, `${format}.pdf`);
      writeFileSync(pdf, await page.pdf({ format }));
      const info = execFileSync("pdfinfo", [pdf]).toString();
      pages.push(Number(/^Pages:\s+(\d+)$/m.exec(info)?.[1]));
    }
    return pages;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const number = (text: string) => Number(text || 0);
const sum = (rows: Record<string, string>[], column: string) =>
  rows.reduce((total, row) => total + number(row[column]), 0);

describe("reports", () => {
  let session: Session;
  let call: HostCall;
  let farmId = "";
  let tomatoesId = "";
  let maizeId = "";
  let batchId = "";

  const go = (to: string) => session.page.goto(origin(session.app.url) + to);
  const main = () => session.page.getByRole("main");
  const data = <T>(operation: string, args: Record<string, unknown>) =>
    call<T>(`plugin:data|${operation}`, args);
  const figure = (scope: ReturnType<typeof main>, label: string) =>
    scope.getByRole("group", { name: label, exact: true });
  const rowText = async (table: string, name: string | RegExp) =>
    (
      await main()
        .getByRole("table", { name: table })
        .getByRole("row")
        .filter({ hasText: name })
        .innerText()
    ).replace(/\s+/g, " ");

  // Two cycles on one crop farm in 2025, figured by hand:
  //   Tomatoes 2025 (2 ha, 100 kg): seed 2 × 12.50 at the start and NPK 2 × 30 in a record = 85
  //     of stock; labour 150 linked; a direct sale of 200 and a sale of its lot's stock of 100.
  //   Maize 2025 (1 ha, no yield): NPK 1 × 30 at the start; fuel 40 linked; a sale of 50 that
  //     was cancelled.
  //   Not linked: utilities 70 and a sale of 30.
  // Margins: tomatoes 300 − 235 = 65 (32.50 / ha, 0.65 / kg); maize 0 − 70 = −70.
  // The year: revenue 330, costs 260 (expenses only), margin 70.
  before(async () => {
    session = await startSession("reports");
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
    const stock = (name: string, category: string, unitCost: number, extra = {}) =>
      data<{ id: string }>("createInventoryItem", {
        farmId,
        item: {
          product_name: name,
          product_type: "supplies",
          category,
          quantity: 10,
          unit: "bags",
          unit_cost: unitCost,
          ...extra,
        },
      });
    const seed = await stock("Tomato Seed", "Seeds", 12.5);
    const npk = await stock("NPK 15-15-15", "Fertilizers", 30, {
      batch_lot_number: "NPK-L7",
      supplier: "Agro Inputs Ltd",
    });
    const start = async (
      crop: string,
      cycleName: string,
      plantingDate: string,
      area: number,
      usages: { itemId: string; quantityUsed: number }[],
    ) => {
      const cropType = await data("createCropType", {
        farmId,
        form: { name: crop, yield_unit: "kg", area_unit: "hectares" },
      });
      return data<Record<string, unknown> & { id: string }>("startCropCycle", {
        cropType,
        farmId,
        form: {
          cycle_name: cycleName,
          planting_date: plantingDate,
          area_planted: area,
          area_unit: "hectares",
          yield_unit: "kg",
        },
        usages,
      });
    };
    const tomatoes = await start("Tomatoes", "Tomatoes 2025", "2025-03-01", 2, [
      { itemId: seed.id, quantityUsed: 2 },
    ]);
    const maize = await start("Maize", "Maize 2025", "2025-05-01", 1, [
      { itemId: npk.id, quantityUsed: 1 },
    ]);
    tomatoesId = tomatoes.id;
    maizeId = maize.id;
    await data("createCropRecord", {
      cycle: tomatoes,
      recordType: "fertilize",
      recordDate: "2025-04-10",
      data: JSON.stringify({ fertilizer_type: "NPK" }),
      notes: "Side dressing",
      usages: [{ itemId: npk.id, quantityUsed: 2 }],
    });
    await data("createCropRecord", {
      cycle: maize,
      recordType: "treatments",
      recordDate: "2025-06-05",
      data: JSON.stringify({ product_name: "Neem oil", application_rate: "2" }),
      notes: "Fall armyworm",
      usages: [],
    });

    const expense = (
      description: string,
      category: string,
      amount: number,
      date: string,
      link = {},
    ) =>
      data("createExpense", {
        farmId,
        expense: { description, category, amount, date, status: "paid", ...link },
      });
    await expense("Weeding", "Labor", 150, "2025-04-15", { crop_cycle_id: tomatoesId });
    await expense("Diesel", "Fuel", 40, "2025-06-01", { crop_cycle_id: maizeId });
    await expense("Water bill", "Utilities", 70, "2025-04-20");

    await data("harvestCropCycle", {
      cycleId: tomatoesId,
      harvestDate: "2025-06-10",
      actualYield: 100,
    });
    const processed = await data<{ batch: { id: string }; inventoryItem: { id: string } }>(
      "processHarvest",
      {
        farmId,
        cycle: { ...tomatoes, name: "Tomatoes" },
        harvest: { quantity: 100, unit: "kg", quality_grade: "good", harvest_date: "2025-06-10" },
        productName: "Tomatoes (packed)",
        classification: "finished_goods",
        salesChannels: [],
        unitCost: 4,
        repackaging: { package_size: 5, package_unit: "kg", packaging_type: "bags" },
      },
    );
    batchId = processed.batch.id;
    const sale = (fields: Record<string, unknown>, operation = "createSaleRecord") =>
      data<{ id: string }>(operation, {
        farmId,
        sale: {
          quality_grade: "standard",
          packaging_type: "bags",
          payment_terms: "immediate",
          ...fields,
        },
      });
    const direct = {
      crop_cycle_id: tomatoesId,
      customer_name: "Kofi Grocers",
      quantity: 10,
      unit: "kg",
      unit_price: 20,
      sale_date: "2025-06-12",
    };
    await sale(direct);
    const traced = {
      crop_cycle_id: "general",
      inventory_id: processed.inventoryItem.id,
      customer_name: "Ama Foods",
      quantity: 4,
      unit: "packages",
      unit_price: 25,
      sale_date: "2025-07-01",
    };
    await sale(traced, "recordSale");
    const cancelled = await sale({
      crop_cycle_id: maizeId,
      customer_name: "Yaw Mills",
      quantity: 5,
      unit: "kg",
      unit_price: 10,
      sale_date: "2025-07-05",
    });
    await data("updateSaleStatus", { saleId: cancelled.id, status: "cancelled" });
    await sale({
      crop_cycle_id: "general",
      customer_name: "Efua Market",
      quantity: 3,
      unit: "kg",
      unit_price: 10,
      sale_date: "2025-08-01",
    });
    await session.page.reload();
  });
  after(async () => {
    await session?.close();
  });

  it("shows each cycle's margin on its screen and on its lot's trace", async () => {
    await go(`/farms/${farmId}/crops/${tomatoesId}`);
    const card = main().getByRole("region", { name: "Margin" });
    await figure(card, "Margin").getByText("GHS 65.00").waitFor();
    assert.match(
      await figure(card, "Revenue").innerText(),
      /GHS 300\.00\s+Direct GHS 200\.00 · Traced GHS 100\.00/,
    );
    assert.match(
      await figure(card, "Costs").innerText(),
      /GHS 235\.00\s+Stock GHS 85\.00 · Expenses GHS 150\.00/,
    );
    assert.match(await figure(card, "Margin per Area").innerText(), /GHS 32\.50 \/ ha/);
    assert.match(await figure(card, "Margin per Yield Unit").innerText(), /GHS 0\.65 \/ kg/);
    const costs = (await card.getByRole("list", { name: "Costs by category" }).innerText()).replace(
      /\s+/g,
      " ",
    );
    assert.match(costs, /Labor \(expense\) GHS 150\.00 .*GHS 60\.00 .*GHS 25\.00/);

    await go(`/farms/${farmId}/crops/${maizeId}`);
    const maize = main().getByRole("region", { name: "Margin" });
    await figure(maize, "Margin").getByText("GHS -70.00").waitFor();
    assert.match(await figure(maize, "Margin per Area").innerText(), /GHS -70\.00 \/ ha/);
    assert.match(await figure(maize, "Margin per Yield Unit").innerText(), /—\s+No yield recorded/);

    await go(`/trace/${batchId}`);
    await figure(main().getByRole("region", { name: "Margin" }), "Margin")
      .getByText("GHS 65.00")
      .waitFor();
  });

  it("reconciles the year's profit and loss, prints it on one page and exports it", async () => {
    const { page } = session;
    await page.getByRole("link", { name: "Reports", exact: true }).waitFor();
    await go(YEAR);
    const panel = main().getByRole("region", { name: "Profit and Loss" });
    await figure(panel, "Revenue").getByText("GHS 330.00").waitFor();
    await figure(panel, "Costs").getByText("GHS 260.00").waitFor();
    await figure(panel, "Margin").getByText("GHS 70.00").waitFor();
    assert.equal(
      await rowText("By cycle", "Tomatoes 2025"),
      "Tomatoes 2025 GHS 300.00 GHS 150.00 GHS 150.00 GHS 85.00",
    );
    assert.equal(
      await rowText("By cycle", "Maize 2025"),
      "Maize 2025 GHS 0.00 GHS 40.00 GHS -40.00 GHS 30.00",
    );
    assert.equal(
      await rowText("By cycle", "Not linked"),
      "Not linked to a cycle or animal GHS 30.00 GHS 70.00 GHS -40.00 —",
    );
    assert.equal(
      await rowText("By cycle", /^Total/),
      "Total GHS 330.00 GHS 260.00 GHS 70.00 GHS 115.00",
    );
    assert.equal(await rowText("By month", "Apr 2025"), "Apr 2025 GHS 0.00 GHS 220.00 GHS -220.00");
    assert.equal(await rowText("By month", "Jul 2025"), "Jul 2025 GHS 100.00 GHS 0.00 GHS 100.00");
    assert.equal(
      await main().getByRole("table", { name: "By month" }).locator("tbody tr").count(),
      12,
    );

    await page.emulateMedia({ media: "print" });
    const printed = page.locator("[data-print-only]");
    assert.equal(await printed.isVisible(), true);
    assert.equal(await main().isVisible(), false);
    const text = await printed.innerText();
    for (const expected of [
      "Profit and Loss",
      "Asante Farm",
      "Jan 1, 2025 – Dec 31, 2025",
      "Revenue GHS 330.00 · Costs GHS 260.00 · Margin GHS 70.00",
    ]) {
      assert.ok(text.includes(expected), `the printed page lacks ${expected}`);
    }
    assert.deepEqual(await printedPages(page), [1, 1]);
    await page.emulateMedia({ media: "screen" });

    const [download] = await Promise.all([
      page.waitForEvent("download"),
      panel.getByRole("button", { name: "Export CSV" }).click(),
    ]);
    assert.equal(download.suggestedFilename(), "profit-and-loss-2025-01-01-to-2025-12-31.csv");
    const rows = await pythonRows(download);
    const section = (name: string) => rows.filter((row) => row.Section === name);
    assert.deepEqual(
      section("Total").map((row) => [row.Revenue, row.Costs, row.Margin, row.Currency]),
      [["330.00", "260.00", "70.00", "GHS"]],
    );
    assert.equal(sum(section("Month"), "Revenue"), 330);
    assert.equal(sum(section("Month"), "Costs"), 260);
    assert.equal(sum(section("Cost category"), "Costs"), 260);
    const lines = [...section("Cycle"), ...section("Not linked")];
    assert.equal(sum(lines, "Revenue"), 330);
    assert.equal(sum(lines, "Costs"), 260);
  });

  it("lists the inputs applied, on one page and in a CSV", async () => {
    const { page } = session;
    await go(YEAR);
    await main().getByRole("tab", { name: "Input Log" }).click();
    const table = main().getByRole("table", { name: "Input log" });
    await table.waitFor();
    const rows = (await table.locator("tbody tr").allInnerTexts()).map((row) =>
      row.replace(/\s+/g, " "),
    );
    assert.equal(rows.length, 4);
    assert.match(rows[0], /^Mar 1, 2025 Tomatoes 2025, 2 hectares Cycle start Tomato Seed 2 bags/);
    assert.match(
      rows[1],
      /^Apr 10, 2025 .*Fertilization NPK 15-15-15 2 bags Lot NPK-L7 · Agro Inputs Ltd Side dressing$/,
    );
    assert.match(
      rows[3],
      /^Jun 5, 2025 Maize 2025, 1 hectares Treatment Neem oil 2 Fall armyworm$/,
    );

    await page.emulateMedia({ media: "print" });
    assert.match(
      await page.locator("[data-print-only]").innerText(),
      /Input Log[\s\S]*4 applications/,
    );
    assert.deepEqual(await printedPages(page), [1, 1]);
    await page.emulateMedia({ media: "screen" });

    const [download] = await Promise.all([
      page.waitForEvent("download"),
      main().getByRole("button", { name: "Export CSV" }).click(),
    ]);
    const csv = await pythonRows(download);
    assert.deepEqual(
      csv.map((row) => [row.Date, row.Cycle, row.Record, row.Product, row.Quantity, row.Lot]),
      [
        ["2025-03-01", "Tomatoes 2025", "Cycle start", "Tomato Seed", "2", ""],
        ["2025-04-10", "Tomatoes 2025", "Fertilization", "NPK 15-15-15", "2", "NPK-L7"],
        ["2025-05-01", "Maize 2025", "Cycle start", "NPK 15-15-15", "1", "NPK-L7"],
        ["2025-06-05", "Maize 2025", "Treatment", "Neem oil", "2", ""],
      ],
    );
  });

  it("lists the ledger with the cancelled sale outside its totals, and the lots", async () => {
    await go(`${YEAR}&tab=sales-ledger`);
    const ledger = main().getByRole("region", { name: "Sales Ledger" });
    await figure(ledger, "Amount").getByText("GHS 330.00").waitFor();
    await figure(ledger, "Sales").getByText("3", { exact: true }).waitFor();
    assert.match(await rowText("Sales ledger", "Yaw Mills"), /GHS 50\.00 .*Cancelled$/);

    await main().getByRole("tab", { name: "Harvest Lots" }).click();
    assert.match(
      await rowText("Harvest lots", "Tomatoes 2025"),
      /100 kg .*4 in 1 sale to 1 customer GHS 100\.00$/,
    );
    await main().getByRole("tab", { name: "Unpaid Sales" }).click();
    await main().getByRole("table", { name: "Unpaid sales" }).waitFor();
    assert.match(
      await rowText("Unpaid sales", "Kofi Grocers"),
      /GHS 200\.00 GHS 0\.00 GHS 200\.00$/,
    );
  });

  it("says at once when a custom start is after its end, and reads nothing", async () => {
    const { page } = session;
    await go("/reports");
    const period = main().getByRole("group", { name: "Period" });
    await period.getByRole("combobox", { name: "Period" }).focus();
    await page.keyboard.press("Enter");
    await page.getByRole("option", { name: "Custom" }).click();
    await period.getByLabel("From").fill("2025-12-31");
    await period.getByLabel("To").fill("2025-01-01");
    await period
      .getByRole("alert")
      .getByText("The start date must be on or before the end date.")
      .waitFor();
    assert.equal(await period.getByLabel("From").getAttribute("aria-invalid"), "true");
    assert.equal(
      await main().getByRole("region", { name: "Profit and Loss" }).getByRole("group").count(),
      0,
    );
    await period.getByLabel("To").fill("2026-01-31");
    await period.getByRole("alert").waitFor({ state: "detached" });
    await figure(main().getByRole("region", { name: "Profit and Loss" }), "Revenue").waitFor();
  });
});
