// Figures a farmer can trust: harvests compared in the cycle's unit, area totals in one unit,
// a custom currency shown as its code, long amounts shown whole, and one local "today".
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { openBrowser, startSession, tempDir, type Session } from "../support/app.ts";
import { origin, register, signIn } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";

const owner = {
  fullName: "Wanjiru Kamau",
  email: "wanjiru@example.com",
  password: "plover-secret-1",
};

interface Cycle {
  id: string;
}

describe("figures", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;
  let readyCycle: Cycle;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });

  const cropType = (name: string, yieldUnit: string, areaUnit: string) =>
    call<Record<string, unknown>>("plugin:data|createCropType", {
      farmId,
      form: { name, yield_unit: yieldUnit, area_unit: areaUnit },
    });
  const cycleOf = async (
    type: Record<string, unknown>,
    form: Record<string, unknown>,
    status: string,
  ) => {
    const cycle = await call<Cycle>("plugin:data|startCropCycle", {
      cropType: type,
      farmId,
      form: { planting_date: "2026-01-05", area_unit: "acres", yield_unit: "kg", ...form },
    });
    await call("plugin:data|updateCropCycle", {
      cycle,
      form: { planting_date: "2026-01-05", area_unit: "acres", yield_unit: "kg", ...form, status },
    });
    return cycle;
  };

  before(async () => {
    session = await startSession("figures", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    const userId = (await call<{ id: string }>("plugin:data|getCurrentUser")).id;
    farmId = (
      await call<{ id: string }>("plugin:data|createFarm", {
        userId,
        name: "Rift Farm",
        farmType: "crop",
      })
    ).id;
    await call("plugin:data|getOrCreateFarmSettings", { farmId });
    // A currency typed before the list offered it: a custom code that is a real currency.
    await executeSql(call, "UPDATE farm_settings SET currency = 'CUSTOM:KES' WHERE farm_id = $1", [
      farmId,
    ]);
    await session.page.evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);
  });
  after(async () => {
    await session?.close();
  });

  it("compares a harvest in kg with a cycle in tons and stores it in tons", async () => {
    const { page } = session;
    const sorghum = await cropType("Sorghum", "tons", "acres");
    const cycle = await cycleOf(
      sorghum,
      {
        cycle_name: "Long rains",
        area_planted: 2,
        area_unit: "acres",
        yield_expected: 100,
        yield_unit: "tons",
      },
      "ready",
    );
    await go(`/farms/${farmId}/crops/${cycle.id}`);
    await main()
      .getByRole("group", { name: "Harvest Ready" })
      .getByRole("button", { name: "Harvest" })
      .click();
    const dialog = page.getByRole("dialog", { name: "Harvest Sorghum" });
    await dialog.getByLabel("Actual Yield *").fill("500");
    await dialog.getByRole("combobox", { name: "Yield unit" }).click();
    // Only units of weight can be compared with tons.
    assert.equal(await page.getByRole("option", { name: "Heads" }).count(), 0);
    assert.equal(await page.getByRole("option", { name: "Bushels" }).count(), 0);
    await page.getByRole("option", { name: "Kg", exact: true }).click();
    const comparison = dialog.getByRole("status", { name: "Yield Comparison" });
    await comparison.getByText("Actual: 500 kg (0.5 tons)").waitFor();
    await comparison.getByText("-99.5 tons (-99.5%) below expected").waitFor();
    await dialog.getByRole("button", { name: "Complete Harvest" }).click();
    await toast("Crop harvested successfully!").waitFor();

    const processing = page.getByRole("dialog", { name: "Process Harvest" });
    await processing.getByRole("button", { name: "Add to Inventory" }).click();
    await processing.waitFor({ state: "hidden" });
    const [stored] = await selectRows<{ yield_actual: number; yield_unit: string }>(
      call,
      "SELECT yield_actual, yield_unit FROM crop_cycles WHERE id = $1",
      [cycle.id],
    );
    assert.deepEqual(stored, { yield_actual: 0.5, yield_unit: "tons" });
    const batches = await selectRows(call, "SELECT quantity, unit FROM harvest_batches");
    assert.deepEqual(batches, [{ quantity: 500, unit: "kg" }]);

    // Another kind of unit is refused by the host, nothing stored.
    readyCycle = await cycleOf(
      sorghum,
      { cycle_name: "Short rains", yield_expected: 10, yield_unit: "tons" },
      "ready",
    );
    await assert.rejects(
      call("plugin:data|harvestCropCycle", {
        cycleId: readyCycle.id,
        harvestDate: "2026-06-01",
        actualYield: 40,
        unit: "crates",
      }),
      { message: "Cannot compare crates with tons: harvest in a unit of weight" },
    );
  });

  it("totals acres and hectares in the farm's area unit", async () => {
    const beans = await cropType("Beans", "kg", "acres");
    await cycleOf(beans, { cycle_name: "Upper", area_planted: 2.5, area_unit: "acres" }, "growing");
    await cycleOf(
      beans,
      { cycle_name: "Lower", area_planted: 1, area_unit: "hectares" },
      "growing",
    );

    // Active cycles: 2.5 acres + 1 ha; the harvested 2 acres count on the crops screen only.
    await go("/dashboard");
    const overview = main().getByRole("group", { name: "Total Area" });
    await overview.getByText("2.01 ha", { exact: true }).waitFor();
    await go("/crops");
    const total = main().getByRole("group", { name: "Total Area" });
    await total.getByText("2.82 ha", { exact: true }).waitFor();

    await executeSql(call, "UPDATE farm_settings SET area_unit = 'acres' WHERE farm_id = $1", [
      farmId,
    ]);
    await session.page.reload();
    await total.getByText("6.97 acres", { exact: true }).waitFor();
  });

  it("shows KES and never CUSTOM: on the money screens, and a long sale whole", async () => {
    const { page } = session;
    await call("plugin:data|createInventoryItem", {
      farmId,
      item: {
        product_name: "Maize Flour",
        product_type: "finished_goods",
        unit: "kg",
        quantity: 2,
        unit_cost: 1234.5,
      },
    });
    await call("plugin:data|createExpense", {
      farmId,
      expense: {
        description: "Seed",
        category: "Seeds & Plants",
        amount: 24000,
        status: "paid",
        date: "2026-01-10",
      },
    });
    await call("plugin:data|createSaleRecord", {
      farmId,
      sale: {
        customer_name: "Nakuru Millers",
        quantity: 1,
        unit: "kg",
        unit_price: 1234567.89,
        currency: "CUSTOM:KES",
        quality_grade: "standard",
        packaging_type: "bulk",
        payment_terms: "cash",
        sale_date: "2026-01-12",
      },
    });
    for (const path of ["/inventory", "/sales", "/expenses", "/crops"]) {
      await go(path);
      if (path === "/crops") await main().getByText("Short rains").first().waitFor();
      else await main().getByText(/KES/).first().waitFor();
      const text = await main().innerText();
      assert.ok(!text.includes("CUSTOM:"), `${path} shows CUSTOM:`);
    }
    // A crop cost is entered and listed in KES.
    await go(`/farms/${farmId}/crops/${readyCycle.id}`);
    await main()
      .getByRole("group", { name: "Daily/Weekly Records" })
      .getByRole("button", { name: "Costs" })
      .click();
    const costs = page.getByRole("dialog", { name: "Cost Record" });
    await costs.getByText("Amount (").first().waitFor();
    const costText = await costs.innerText();
    // The Kenyan shilling's own symbol, as for any known currency.
    assert.match(costText, /Amount \(KSh\)/);
    assert.ok(!costText.includes("CUSTOM:"), costText);
    await page.keyboard.press("Escape");

    await go("/sales");
    const card = main().getByRole("group", { name: "Total Sales Value", exact: true });
    const value = card.locator("p[title]");
    await value.getByText("KES 1,234,567.89", { exact: true }).waitFor();
    const cut = await value.evaluate(
      (element) =>
        element.scrollWidth > element.clientWidth || element.scrollHeight > element.clientHeight,
    );
    assert.equal(cut, false, "the amount is cut");
    const box = await value.boundingBox();
    const cardBox = await card.boundingBox();
    assert.ok(box && cardBox && box.x + box.width <= cardBox.x + cardBox.width);
    assert.deepEqual(page.viewportSize(), { width: 1280, height: 800 });
  });

  it("lists Africa/Nairobi and KES in the farm settings", async () => {
    const { page } = session;
    await go(`/farms/${farmId}/settings`);
    await main().getByLabel("Find a time zone").fill("nairobi");
    await main().getByLabel("Timezone", { exact: true }).click();
    await page.getByRole("option", { name: "Africa/Nairobi" }).waitFor();
    await page.keyboard.press("Escape");
    // The stored CUSTOM:KES reads as the real currency.
    await main()
      .getByLabel("Default Currency", { exact: true })
      .getByText("KES - Kenyan Shilling")
      .waitFor();
  });

  for (const { zone, now, day } of [
    // Half past midnight on the first of March in Auckland is still February in UTC.
    { zone: "Pacific/Auckland", now: "2026-02-28T11:30:00Z", day: "2026-03-01" },
    // Half past eleven on the last of January in Los Angeles is already February in UTC.
    { zone: "America/Los_Angeles", now: "2026-02-01T07:30:00Z", day: "2026-01-31" },
  ]) {
    it(`uses the local day in ${zone} near midnight`, async () => {
      const profile = tempDir("figures-zone");
      const browser = await openBrowser(profile, undefined, { timezoneId: zone });
      try {
        const page = browser.page;
        await page.clock.install({ time: new Date(now) });
        await page.goto(origin(session.app.url) + "/");
        // The desktop app resumes the signed-in account; sign in only when asked.
        await page.waitForURL(/\/(dashboard|login)/);
        if (page.url().includes("/login")) {
          await signIn(page, owner.email, owner.password);
          await page.waitForURL("**/dashboard");
        }
        await page.evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);
        const pageMain = () => page.getByRole("main");
        const title = `Walk fences ${zone}`;

        await page.goto(origin(session.app.url) + "/tasks");
        await pageMain().getByRole("button", { name: "Add Task" }).click();
        const taskDialog = page.getByRole("dialog", { name: "Add Task" });
        assert.equal(await taskDialog.getByLabel("Due Date").inputValue(), day);
        await taskDialog.getByLabel("Title *").fill(title);
        await taskDialog.getByRole("button", { name: "Create Task" }).click();
        await taskDialog.waitFor({ state: "hidden" });
        const [task] = await selectRows<{ due_date: string }>(
          call,
          "SELECT due_date FROM tasks WHERE title = $1",
          [title],
        );
        assert.equal(task.due_date.slice(0, 10), day);
        await page.goto(origin(session.app.url) + "/expenses");
        const description = `Diesel ${zone}`;
        await pageMain().getByRole("button", { name: "Add Expense" }).click();
        const expenseDialog = page.getByRole("dialog", { name: "Add Expense" });
        await expenseDialog.getByLabel("Description *").fill(description);
        await expenseDialog.getByLabel("Amount (KES) *").fill("75");
        await expenseDialog.getByRole("button", { name: "Record Expense" }).click();
        await expenseDialog.waitFor({ state: "hidden" });
        const [expense] = await selectRows<{ date: string }>(
          call,
          "SELECT date FROM expenses WHERE description = $1",
          [description],
        );
        assert.equal(expense.date.slice(0, 10), day);
        await pageMain().getByRole("combobox", { name: "Period" }).click();
        await page.getByRole("option", { name: "This Month", exact: true }).click();
        await pageMain().getByRole("article", { name: description }).waitFor();
      } finally {
        await browser.close();
        rmSync(profile, { recursive: true, force: true });
      }
    });
  }
});
