import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";

const owner = { fullName: "Ama Mensah", email: "ama@example.com", password: "plover-secret-1" };

describe("crops screen", () => {
  let session: Session;
  let call: HostCall;
  let userId: string;
  const farmIds: Record<string, string> = {};

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const selectFarm = async (name: string) => {
    await session.page.evaluate(
      (id) => localStorage.setItem("selected_farm_id", id),
      farmIds[name],
    );
    await session.page.reload();
  };
  const stat = (label: string, value: string) =>
    main().getByRole("group", { name: label, exact: true }).getByText(value, { exact: true });
  const choose = async (label: string, option: string) => {
    await main().getByRole("combobox", { name: label }).click();
    await session.page.getByRole("option", { name: option, exact: true }).click();
  };

  before(async () => {
    session = await startSession("crops", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    userId = (await call<{ id: string }>("plugin:data|getCurrentUser")).id;
    for (const [name, farmType] of [
      ["Hill Pasture", "livestock"],
      ["North Field", "crop"],
    ]) {
      const farm = await call<{ id: string }>("plugin:data|createFarm", {
        userId,
        name,
        farmType,
      });
      farmIds[name] = farm.id;
    }
    await executeSql(
      call,
      "INSERT INTO inventory (id, farm_id, product_name, product_type, category, quantity, unit, " +
        "created_at, updated_at) VALUES ('seed', $1, 'Maize Seed', 'raw_material', 'Seeds', 10, " +
        "'kg', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
      [farmIds["North Field"]],
    );
  });
  after(async () => {
    await session?.close();
  });

  it("shows the livestock farm the crop-farm notice", async () => {
    await selectFarm("Hill Pasture");
    await go("/crops");
    await main().getByText("Not a Crop Farm").waitFor();
    await main()
      .getByText(
        "Hill Pasture is a livestock farm. Crop management is only available for crop and mixed farms.",
      )
      .waitFor();
  });

  it("runs a cycle from template to removal", async () => {
    const { page } = session;
    await selectFarm("North Field");
    await go(`/farms/${farmIds["Hill Pasture"]}/crops`);
    await main().getByText("Manage crops for North Field").waitFor();
    await main().getByText("No crop cycles started yet").waitFor();

    // A crop type.
    await main().getByRole("button", { name: "Add Crop Type" }).click();
    let dialog = page.getByRole("dialog", { name: "Add New Crop Type" });
    await dialog.getByLabel("Crop Name *").fill("  Maize ");
    await dialog.getByLabel("Variety").fill("Obatanpa");
    await dialog.getByLabel("Typical Growing Days").fill("100");
    await dialog.getByLabel("Expected Yield per Unit").fill("12");
    await dialog.getByRole("button", { name: "Create Crop Type" }).click();
    await toast("Crop type created successfully!").waitFor();
    // A metric farm's crop type starts in hectares.
    const typeCard = main().getByRole("group", { name: "Maize", exact: true });
    await typeCard.getByText("12 kg per hectare").waitFor();
    await main().getByText("1 template available").waitFor();

    // A cycle from it, using stock.
    await typeCard.getByRole("button", { name: "Start New Cycle" }).click();
    dialog = page.getByRole("dialog", { name: "Start New Crop Cycle" });
    await dialog.getByText("Variety:").waitFor();
    await dialog.getByLabel("Cycle Name *").fill("Long rains");
    await dialog.getByLabel("Area to Plant").fill("2.5");
    assert.equal(await dialog.getByLabel("Expected Yield", { exact: true }).inputValue(), "30");
    await dialog.getByRole("combobox", { name: "Inventory item" }).click();
    await page.getByRole("option", { name: /Maize Seed/ }).click();
    await dialog.getByRole("button", { name: "Add", exact: true }).click();
    const usage = dialog.getByRole("listitem", { name: "Maize Seed" });
    await usage.getByText("Available: 10 kg").waitFor();
    await usage.getByLabel("Quantity to Use *").fill("4");
    await usage.getByLabel("Usage Notes").fill("first rows");
    await dialog.getByRole("button", { name: "Start Crop Cycle" }).click();
    await toast("Crop cycle started successfully!").waitFor();
    await dialog.waitFor({ state: "hidden" });

    const card = main().getByRole("group", { name: "Long rains" });
    await card.getByText("planted", { exact: true }).waitFor();
    await card.getByText("30 kg").waitFor();
    const [seed] = await selectRows<{ quantity: number }>(
      call,
      "SELECT quantity FROM inventory WHERE id = 'seed'",
    );
    assert.equal(seed.quantity, 6);
    const movements = await selectRows<{ reason: string; quantity_change: number }>(
      call,
      "SELECT reason, quantity_change FROM inventory_movements",
    );
    assert.deepEqual(movements, [
      { reason: "Used for crop cycle: Long rains - first rows", quantity_change: -4 },
    ]);

    // Edit: a new status.
    await card.getByRole("button", { name: "More actions for Long rains" }).click();
    await page.getByRole("menuitem", { name: "Edit Crop" }).click();
    dialog = page.getByRole("dialog", { name: "Edit Crop" });
    await dialog.getByRole("combobox", { name: "Status" }).click();
    await page.getByRole("option", { name: "Growing" }).click();
    await dialog.getByRole("button", { name: "Update Crop" }).click();
    await toast("Crop updated successfully!").waitFor();
    await card.getByText("growing", { exact: true }).waitFor();
    await card.getByRole("group", { name: "Growing Phase" }).waitFor();
    await stat("Growing", "1").waitFor();

    // A second cycle, then search and filters.
    await typeCard.getByRole("button", { name: "Start New Cycle" }).click();
    dialog = page.getByRole("dialog", { name: "Start New Crop Cycle" });
    await dialog.getByLabel("Cycle Name *").fill("Short rains");
    await dialog.getByRole("button", { name: "Start Crop Cycle" }).click();
    await toast("Short rains has been planned and is ready for tracking.").waitFor();
    const shortRains = main().getByRole("group", { name: "Short rains" });
    await shortRains.waitFor();
    await stat("Total Crops", "2").waitFor();

    await main().getByRole("searchbox", { name: "Search crops" }).fill("obatan");
    await card.waitFor();
    await shortRains.waitFor();
    await main().getByRole("searchbox", { name: "Search crops" }).fill("short");
    await card.waitFor({ state: "detached" });
    await main().getByRole("searchbox", { name: "Search crops" }).fill("");

    await choose("Status", "Growing");
    await card.waitFor();
    await shortRains.waitFor({ state: "detached" });
    await choose("Status", "All Status");

    // A growth record puts the first cycle at flowering; the second has none and stays "planted".
    await executeSql(
      call,
      "INSERT INTO crop_records (id, crop_cycle_id, farm_id, record_type, record_date, data, " +
        "created_at, updated_at) SELECT 'r1', id, farm_id, 'growth', '2025-01-01', " +
        "'{\"growth_stage\":\"flowering\"}', '2025-01-01T00:00:00.000Z', " +
        "'2025-01-01T00:00:00.000Z' FROM crop_cycles WHERE cycle_name = 'Long rains'",
    );
    await page.reload();
    await choose("Stage", "Flowering");
    await card.getByText("Stage: Flowering").waitFor();
    await shortRains.waitFor({ state: "detached" });
    await choose("Stage", "Planted");
    await shortRains.waitFor();
    await card.waitFor({ state: "detached" });
    await choose("Stage", "Mature");
    await main().getByText("No crop cycles found").waitFor();
    await choose("Stage", "All Stages");

    // Removal.
    await card.getByRole("button", { name: "More actions for Long rains" }).click();
    await page.getByRole("menuitem", { name: "Remove Crop" }).click();
    dialog = page.getByRole("alertdialog", { name: "Delete Crop" });
    await dialog.getByText("Obatanpa").waitFor();
    await dialog.getByRole("button", { name: "Delete Crop" }).click();
    await toast("Crop deleted successfully!").waitFor();
    await card.waitFor({ state: "detached" });
    await stat("Total Crops", "1").waitFor();
    const left = await selectRows(call, "SELECT id FROM crop_records");
    assert.deepEqual(left, []);
  });

  it("keeps the dialog and stores nothing when stock ran short meanwhile", async () => {
    const { page } = session;
    await go("/crops");
    const typeCard = main().getByRole("group", { name: "Maize", exact: true });
    await typeCard.getByRole("button", { name: "Start New Cycle" }).click();
    const dialog = page.getByRole("dialog", { name: "Start New Crop Cycle" });
    await dialog.getByLabel("Cycle Name *").fill("Dry season");
    await dialog.getByRole("combobox", { name: "Inventory item" }).click();
    // The earlier start's 4 kg are gone from what the dialog offers.
    await page
      .getByRole("option", { name: /Maize Seed/ })
      .filter({ hasText: "6 kg available" })
      .click();
    await dialog.getByRole("button", { name: "Add", exact: true }).click();
    await dialog.getByLabel("Quantity to Use *").fill("5");
    await executeSql(call, "UPDATE inventory SET quantity = 3 WHERE id = 'seed'");
    await dialog.getByRole("button", { name: "Start Crop Cycle" }).click();
    await toast("Failed to start crop cycle").waitFor();
    await toast("Not enough Maize Seed in stock. Available: 3 kg").waitFor();
    assert.ok(await dialog.isVisible());
    const cycles = await selectRows(
      call,
      "SELECT id FROM crop_cycles WHERE cycle_name = 'Dry season'",
    );
    assert.deepEqual(cycles, []);
  });
});
