import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";

const owner = { fullName: "Kofi Boateng", email: "kofi@example.com", password: "plover-secret-1" };

/** A UTC calendar day `offset` days from today. */
const utcDay = (offset: number) =>
  new Date(Date.now() + offset * 86_400_000).toISOString().slice(0, 10);

interface Cycle {
  id: string;
}

describe("crop records, harvest and processing", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;
  let cycle: Cycle;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });

  before(async () => {
    session = await startSession("crops-harvest", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    const userId = (await call<{ id: string }>("plugin:data|getCurrentUser")).id;
    farmId = (
      await call<{ id: string }>("plugin:data|createFarm", {
        userId,
        name: "River Farm",
        farmType: "crop",
      })
    ).id;
    await call("plugin:data|getOrCreateFarmSettings", { farmId });
    await executeSql(call, "UPDATE farm_settings SET currency = 'USD' WHERE farm_id = $1", [
      farmId,
    ]);
    const cropType = await call<{ id: string }>("plugin:data|createCropType", {
      farmId,
      form: { name: "Maize", variety: "Obatanpa", yield_unit: "kg", area_unit: "acres" },
    });
    // Planted ten days ago, due two days ago.
    cycle = await call<Cycle>("plugin:data|startCropCycle", {
      cropType,
      farmId,
      form: {
        cycle_name: "Long rains",
        planting_date: utcDay(-10),
        expected_harvest_date: utcDay(-2),
        area_unit: "acres",
        yield_expected: 100,
        yield_unit: "kg",
      },
    });
    await call("plugin:data|updateCropCycle", {
      cycle,
      form: {
        cycle_name: "Long rains",
        status: "ready",
        planting_date: utcDay(-10),
        expected_harvest_date: utcDay(-2),
        area_unit: "acres",
        yield_expected: 100,
        yield_unit: "kg",
      },
    });
    await session.page.evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);
  });
  after(async () => {
    await session?.close();
  });

  it("shows the cycle's day counts and an overdue harvest", async () => {
    await go(`/farms/${farmId}/crops/${cycle.id}`);
    await main().getByRole("heading", { name: "Long rains" }).waitFor();
    await main().getByRole("navigation", { name: "Breadcrumb" }).getByText("River Farm").waitFor();
    // Ten days after the planting day began, it is the eleventh day; the due day is two behind.
    await main().getByRole("group", { name: "Days Since Planting" }).getByText("11").waitFor();
    await main().getByRole("group", { name: "Days to Harvest" }).getByText("-2").waitFor();
    await main().getByText("Overdue").waitFor();
    await main().getByText("No records yet").waitFor();
    await main().getByRole("group", { name: "Harvest Ready" }).waitFor();
  });

  it("records weather and a cost and lists them at once", async () => {
    const { page } = session;
    const records = main().getByRole("group", { name: "Daily/Weekly Records" });
    await records.getByRole("button", { name: "Weather" }).click();
    let dialog = page.getByRole("dialog", { name: "Weather Record" });
    await dialog.getByLabel("High Temperature (°C)").fill("31.5");
    await dialog.getByLabel("Rainfall (mm)").fill("0");
    await dialog.getByRole("combobox", { name: "Conditions" }).click();
    await page.getByRole("option", { name: "Sunny" }).click();
    // Out of the field's range: the form refuses to save it.
    await dialog.getByLabel("Humidity (%)").fill("120");
    await dialog.getByRole("button", { name: "Save Record" }).click();
    assert.equal(await dialog.isVisible(), true);
    await dialog.getByLabel("Humidity (%)").fill("");
    await dialog.getByRole("button", { name: "Save Record" }).click();
    await toast("Record saved successfully!").waitFor();
    await dialog.waitFor({ state: "hidden" });

    await records.getByRole("button", { name: "Costs" }).click();
    dialog = page.getByRole("dialog", { name: "Cost Record" });
    await dialog.getByLabel("Amount ($)").fill("12.5");
    await dialog.getByRole("combobox", { name: "Cost Type" }).click();
    await page.getByRole("option", { name: "Labor" }).click();
    await dialog.getByLabel("Additional Notes").fill("  weeding crew  ");
    await dialog.getByRole("button", { name: "Save Record" }).click();
    await toast("Cost Record has been recorded for Long rains.").waitFor();

    const [stored] = await selectRows<{ data: string; notes: string }>(
      call,
      "SELECT data, notes FROM crop_records WHERE record_type = 'costs'",
    );
    assert.equal(
      stored.data,
      '{"amount":12.5,"cost_type":"labor","measurement_unit_system":"metric","currency":"USD"}',
    );
    assert.equal(stored.notes, "weeding crew");

    // Saved records show at once; Refresh reads the same list.
    await main().getByText("(2 records)").waitFor();
    await main().getByRole("button", { name: "Refresh" }).click();
    await main().getByText("(2 records)").waitFor();
    const table = main().getByRole("table");
    await table.getByText("High: 31.5°").waitFor();
    await table.getByText("sunny").waitFor();
    await table.getByText("$12.50").waitFor();
    await main().getByRole("textbox", { name: "Filter records" }).fill("cost");
    await table.getByText("High: 31.5°").waitFor({ state: "detached" });
    await main().getByRole("textbox", { name: "Filter records" }).fill("");
  });

  it("harvests above expectation and processes the harvest into packaged stock", async () => {
    const { page } = session;
    await main()
      .getByRole("group", { name: "Harvest Ready" })
      .getByRole("button", {
        name: "Harvest",
      })
      .click();
    let dialog = page.getByRole("dialog", { name: "Harvest Maize" });
    await dialog.getByLabel("Actual Yield *").fill("110");
    const comparison = dialog.getByRole("status", { name: "Yield Comparison" });
    await comparison.getByText("+10 kg (10.0%) above expected").waitFor();
    await dialog.getByRole("button", { name: "Complete Harvest" }).click();
    await toast("Crop harvested successfully!").waitFor();

    dialog = page.getByRole("dialog", { name: "Process Harvest" });
    const batchNumber = `MAI-${utcDay(0).replaceAll("-", "")}-001`;
    await dialog.getByText(batchNumber).waitFor();
    await dialog.getByRole("switch", { name: "Repackaging" }).click();
    await dialog.getByLabel("Package Size").fill("5");
    const summary = dialog.getByRole("status", { name: "Repackaging Summary" });
    await summary.getByText("22 packages").waitFor();
    await dialog.getByRole("button", { name: "Restaurant" }).click();
    await dialog.getByRole("button", { name: "Wholesale" }).click();
    await dialog.getByLabel("Unit Cost ($)").fill("3");
    await dialog.getByRole("button", { name: "Add to Inventory" }).click();
    await toast(
      "110 kg repackaged into 22 packages and added to inventory as Finished Goods",
    ).waitFor();
    await dialog.waitFor({ state: "hidden" });

    const items = await call<
      {
        id: string;
        product_name: string;
        quantity: number;
        unit: string;
        batch_lot_number: string;
        sales_channels: string;
      }[]
    >("plugin:data|getInventoryByFarm", { farmId });
    assert.equal(items.length, 1);
    assert.equal(items[0].product_name, "Maize (Obatanpa)");
    assert.equal(items[0].quantity, 22);
    assert.equal(items[0].unit, "packages");
    assert.equal(items[0].batch_lot_number, batchNumber);
    assert.equal(items[0].sales_channels, '["restaurant","wholesale"]');
    const movements = await call<
      { movement_type: string; reason: string; quantity_change: number }[]
    >("plugin:data|getInventoryMovements", { itemId: items[0].id });
    assert.deepEqual(
      movements.map(({ movement_type, reason, quantity_change }) => ({
        movement_type,
        reason,
        quantity_change,
      })),
      [{ movement_type: "in", reason: "Repackaged harvest from 110 kg", quantity_change: 22 }],
    );

    // Processed: no "Process Harvest" once the screen is read again, here and on the cards.
    await page.reload();
    await main().getByText("harvested").first().waitFor();
    await main().getByText("Exceeded expected by 10 kg").waitFor();
    assert.equal(await main().getByRole("button", { name: "Process Harvest" }).count(), 0);
    assert.equal(await main().getByRole("button", { name: "Harvest Crop" }).count(), 0);
    await go("/crops");
    await main().getByRole("group", { name: "Long rains" }).waitFor();
    assert.equal(await main().getByRole("button", { name: "Process Harvest" }).count(), 0);
  });

  it("offers Process Harvest on a card for a harvest not yet in stock", async () => {
    const { page } = session;
    await executeSql(
      call,
      "INSERT INTO crop_cycles (id, farm_id, crop_type_id, name, cycle_name, planting_date, " +
        "actual_harvest_date, area_unit, status, yield_actual, yield_unit, created_at, updated_at) " +
        "SELECT 'late', farm_id, crop_type_id, 'Maize', 'Late plot', planting_date, $1, 'acres', " +
        "'harvested', 40, 'kg', created_at, updated_at FROM crop_cycles WHERE id = $2",
      [utcDay(-1), cycle.id],
    );
    await page.reload();
    const card = main().getByRole("group", { name: "Late plot" });
    await card.getByText("Needs Processing").waitFor();
    await card.getByRole("button", { name: "Process Harvest" }).click();
    const dialog = page.getByRole("dialog", { name: "Process Harvest" });
    await dialog.getByText("40 kg").first().waitFor();
    await dialog.getByRole("radio", { name: /Raw Harvest/ }).click();
    assert.equal(await dialog.getByLabel("Shelf Life (days)").inputValue(), "7");
    await dialog.getByRole("button", { name: "Add to Inventory" }).click();
    await toast("40 kg of Late plot (Obatanpa) added to inventory as Raw Harvest").waitFor();
    await card.getByRole("button", { name: "Process Harvest" }).waitFor({ state: "detached" });
  });

  it("reads a long records table from the host a page at a time", async () => {
    const { page } = session;
    const RECORDS = 250;
    await executeSql(
      call,
      "INSERT INTO crop_cycles (id, farm_id, crop_type_id, name, cycle_name, planting_date, " +
        "area_unit, status, yield_unit, created_at, updated_at) " +
        "SELECT 'diary', farm_id, crop_type_id, 'Maize', 'Diary plot', planting_date, 'acres', " +
        "'growing', 'kg', created_at, updated_at FROM crop_cycles WHERE id = $1",
      [cycle.id],
    );
    // One statement: record i is dated i days into 2024; every fifth is a pest scouting.
    await executeSql(
      call,
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1) " +
        "INSERT INTO crop_records (id, crop_cycle_id, farm_id, record_type, record_date, data, " +
        "created_at, updated_at) SELECT 'rec-' || i, 'diary', $2, " +
        "CASE WHEN i % 5 = 0 THEN 'pest_scout' ELSE 'irrigation' END, " +
        "date('2024-01-01', '+' || i || ' days'), " +
        "CASE WHEN i % 5 = 0 THEN json_object('pest_type', 'Aphid ' || i) " +
        "ELSE json_object('water_amount', i) END, " +
        "date('2024-01-01', '+' || i || ' days') || 'T08:00:00.000Z', " +
        "date('2024-01-01', '+' || i || ' days') || 'T08:00:00.000Z' FROM n",
      [RECORDS, farmId],
    );
    await go(`/farms/${farmId}/crops/diary`);
    await main().getByText(`(${RECORDS} records)`).waitFor();
    const table = main().getByRole("table");
    const rows = table.locator("tbody tr");
    const next = main().getByRole("button", { name: "Next" });
    await rows.first().getByText("Pest: Aphid 250").waitFor();
    assert.equal(await rows.count(), 10, "one page of rows in the page");

    // The thirteenth page lies beyond the first hundred read.
    for (let turn = 0; turn < 12; turn += 1) await next.click();
    await rows.first().getByText("Pest: Aphid 130").waitFor();
    await rows.last().getByText("Amount: 121").waitFor();
    assert.equal(await rows.count(), 10);

    // The filter goes to the host and starts at the first page; the count stays the cycle's.
    const filter = main().getByRole("textbox", { name: "Filter records" });
    await filter.fill("SCOUT");
    await rows.nth(1).getByText("Pest: Aphid 245").waitFor();
    await main().getByText(`(${RECORDS} records)`).waitFor();
    assert.equal(await table.getByText(/^Amount: /).count(), 0);
    for (let turn = 0; turn < 4; turn += 1) await next.click();
    await rows.last().getByText("Pest: Aphid 5").waitFor();
    assert.equal(await next.isDisabled(), true, "fifty scoutings make five pages");

    // The date header orders the whole filtered list, oldest first.
    await table.getByRole("button", { name: "Date" }).click();
    await rows.first().getByText("Pest: Aphid 5").waitFor();
    await filter.fill("pest scout");
    await table.getByText("No results.").waitFor();
  });

  it("shows Crop not found for an unknown cycle", async () => {
    await go(`/farms/${farmId}/crops/no-such-cycle`);
    await main().getByText("Crop not found").waitFor();
    await main().getByRole("button", { name: "Back to Farm" }).click();
    await session.page.waitForURL(`**/farms/${farmId}`);
  });
});
