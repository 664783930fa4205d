import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { createFarm, origin, register } from "../support/flows.ts";
import { hostCall, selectRows, type HostCall } from "../support/host.ts";

const owner = { fullName: "Ama Owusu", email: "ama@example.com", password: "plover-secret-1" };

const utcDay = (offset: number) =>
  new Date(Date.now() + offset * 86_400_000).toISOString().slice(0, 10);

describe("a farm as farmers run it", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;
  let tomatoes: { id: string };
  let maize: { id: string };

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });

  before(async () => {
    session = await startSession("farm-work", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
  });
  after(async () => {
    await session?.close();
  });

  it("keeps goats and maize on one mixed farm", async () => {
    const { page } = session;
    const dialog = await createFarm(page, "Owusu Farm", "Mixed Farm (crops and livestock)");
    await dialog.waitFor({ state: "hidden" });
    const farms = await selectRows<{ id: string; farm_type: string }>(
      call,
      "SELECT id, farm_type FROM farms WHERE name = 'Owusu Farm'",
    );
    assert.equal(farms[0].farm_type, "mixed");
    farmId = farms[0].id;
    await page.evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);

    for (let goat = 1; goat <= 3; goat += 1) {
      await call("plugin:data|createLivestock", {
        farmId,
        animal: { type: "goat", tag_number: `G-${goat}`, acquisition_date: utcDay(-100) },
      });
    }
    const start = async (name: string, cycleName: string, several = false) => {
      const cropType = await call<{ id: string }>("plugin:data|createCropType", {
        farmId,
        form: { name, yield_unit: "kg", area_unit: "hectares", harvested_several_times: several },
      });
      return call<{ id: string }>("plugin:data|startCropCycle", {
        cropType,
        farmId,
        form: {
          cycle_name: cycleName,
          planting_date: utcDay(-60),
          expected_harvest_date: utcDay(-1),
          area_unit: "hectares",
          yield_unit: "kg",
        },
        usages: [],
      });
    };
    maize = await start("Maize", "Maize 2026");
    tomatoes = await start("Tomatoes", "Tomatoes 2026", true);

    await go("/dashboard");
    const sidebar = page;
    await sidebar.getByRole("link", { name: "Crops", exact: true }).first().waitFor();
    await sidebar.getByRole("link", { name: "Livestock", exact: true }).first().click();
    await main().getByText("G-1").first().waitFor();
    await sidebar.getByRole("link", { name: "Crops", exact: true }).first().click();
    await main().getByText("Maize 2026").first().waitFor();
    assert.ok(maize.id);
  });

  it("picks tomatoes twice and closes the cycle on the third picking", async () => {
    const { page } = session;
    await go(`/farms/${farmId}/crops/${tomatoes.id}`);
    await main().getByRole("heading", { name: "Tomatoes 2026" }).waitFor();
    await main().getByText("Overdue").waitFor();
    const pickings: [string, string, boolean][] = [
      ["40", "001", false],
      ["500", "002", false],
      ["25", "003", true],
    ];
    for (const [yieldText, batch, last] of pickings) {
      await main().getByRole("button", { name: "Harvest Crop" }).click();
      let dialog = page.getByRole("dialog", { name: "Harvest Tomatoes" });
      await dialog.getByLabel("Actual Yield *").fill(yieldText);
      if (batch === "002") {
        await dialog.getByRole("combobox", { name: "Yield unit" }).click();
        await page.getByRole("option", { name: "Grams" }).click();
      }
      // Tomatoes are harvested several times: a picking leaves the cycle open unless marked.
      const lastBox = dialog.getByRole("checkbox", { name: /Last harvest of this cycle/ });
      await dialog
        .getByRole("checkbox", { name: /Last harvest of this cycle/, checked: false })
        .waitFor();
      if (last) await lastBox.check();
      await dialog.getByRole("button", { name: "Complete Harvest" }).click();
      dialog = page.getByRole("dialog", { name: "Process Harvest" });
      const number = `TOM-${utcDay(0).replaceAll("-", "")}-${batch}`;
      await dialog.getByText(number).waitFor();
      await dialog.getByRole("button", { name: "Add to Inventory" }).click();
      await dialog.waitFor({ state: "hidden" });
      // The picking's batch shows without a reload.
      await main().getByRole("region", { name: "Harvest Batches" }).getByText(number).waitFor();
    }
    const [cycle] = await selectRows<{ status: string; yield_actual: number }>(
      call,
      "SELECT status, yield_actual FROM crop_cycles WHERE id = $1",
      [tomatoes.id],
    );
    assert.deepEqual(cycle, { status: "harvested", yield_actual: 65.5 });
    await main().getByRole("button", { name: "Harvest Crop" }).waitFor({ state: "detached" });
    await main().getByRole("group", { name: "Days to Harvest" }).waitFor({ state: "detached" });
    assert.equal(await main().getByText("Overdue").count(), 0);
  });

  it("takes two bags of fertiliser from stock with the record and shows it", async () => {
    const { page } = session;
    const item = await call<{ id: string }>("plugin:data|createInventoryItem", {
      farmId,
      item: {
        product_name: "NPK 15-15-15",
        product_type: "supplies",
        category: "Fertilizers",
        quantity: 10,
        unit: "bags",
        unit_cost: 30,
      },
    });
    await go(`/farms/${farmId}/crops/${maize.id}`);
    await main().getByRole("heading", { name: "Maize 2026" }).waitFor();
    await main()
      .getByRole("group", { name: "Early Stage" })
      .getByRole("button", {
        name: "Fertilize",
      })
      .click();
    const dialog = page.getByRole("dialog", { name: "Fertilization Record" });
    await dialog.getByRole("combobox", { name: "Inventory item" }).click();
    await page.getByRole("option", { name: /NPK 15-15-15/ }).click();
    await dialog.getByRole("button", { name: "Add" }).click();
    await dialog.getByLabel("Quantity to Use *").fill("2");
    await dialog.getByRole("button", { name: "Save Record" }).click();
    await toast("Record saved successfully!").waitFor();
    // Shown at once, without Refresh.
    await main().getByRole("table").getByText("Used: NPK 15-15-15 2 bags").waitFor();
    const stock = main().getByRole("region", { name: "Stock Used" });
    await stock.getByText("Used for Fertilization: Maize 2026", { exact: false }).waitFor();
    await stock.getByText(/60\.00/).first().waitFor();
    const [stored] = await selectRows<{ quantity: number }>(
      call,
      "SELECT quantity FROM inventory WHERE id = $1",
      [item.id],
    );
    assert.equal(stored.quantity, 8);
  });

  it("books a labour cost on the crop once in Expenses, linked to the cycle", async () => {
    const { page } = session;
    const records = main().getByRole("group", { name: "Daily/Weekly Records" });
    await records.getByRole("button", { name: "Costs" }).click();
    const dialog = page.getByRole("dialog", { name: "Cost Record" });
    await dialog.getByRole("combobox", { name: "Cost Type" }).click();
    await page.getByRole("option", { name: "Labor" }).click();
    await dialog.getByLabel(/^Amount/).fill("150");
    await dialog.getByRole("button", { name: "Save Record" }).click();
    await toast("Cost Record has been recorded for Maize 2026.").waitFor();

    const expenses = await selectRows<{ crop_cycle_id: string; amount: number }>(
      call,
      "SELECT crop_cycle_id, amount FROM expenses WHERE farm_id = $1",
      [farmId],
    );
    assert.deepEqual(expenses, [{ crop_cycle_id: maize.id, amount: 150 }]);

    await go("/expenses");
    const card = main().getByRole("article", { name: "Labor for Maize 2026" });
    await card.getByText("Spent on Crop: Maize 2026").waitFor();
    assert.equal(await main().getByRole("article").count(), 1);
    await main().getByRole("combobox", { name: "Spent on" }).click();
    await page.getByRole("option", { name: "Crop: Tomatoes 2026" }).click();
    await main().getByRole("article").first().waitFor({ state: "detached" });
  });
});
