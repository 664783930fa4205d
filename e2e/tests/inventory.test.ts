import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Locator } from "playwright-core";
import { startSession, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { hostCall, selectRows, type HostCall } from "../support/host.ts";

const owner = { fullName: "Ama Mensah", email: "ama@example.com", password: "plover-secret-1" };

interface ItemRow {
  id: string;
  product_name: string;
  category: string | null;
  quantity: number;
  status: string;
  unit_cost: number;
  supplier: string | null;
}
interface MovementRow {
  movement_type: string;
  quantity_change: number;
  reason: string;
}

describe("inventory screens", () => {
  let session: Session;
  let call: HostCall;
  let farmId = "";
  let foreignItemId = "";

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const card = (name: string) => main().getByRole("group", { name, exact: true });
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const item = async (name: string) =>
    (await selectRows<ItemRow>(call, "SELECT * FROM inventory WHERE product_name = $1", [name]))[0];
  const movements = async (id: string) =>
    selectRows<MovementRow>(
      call,
      "SELECT movement_type, quantity_change, reason FROM inventory_movements " +
        "WHERE inventory_id = $1 ORDER BY rowid",
      [id],
    );
  const addItem = (farm: string, fields: Record<string, unknown>) =>
    call<ItemRow>("plugin:data|createInventoryItem", {
      farmId: farm,
      item: { product_type: "supplies", unit: "kg", ...fields },
    });
  const choose = async (scope: Locator, label: string, option: string) => {
    await scope.getByLabel(label, { exact: true }).click();
    await session.page.getByRole("option", { name: option, exact: true }).click();
  };
  const openCardMenu = async (name: string, entry: string) => {
    await card(name)
      .getByRole("button", { name: `Actions for ${name}` })
      .click();
    await session.page.getByRole("menuitem", { name: entry }).click();
  };

  before(async () => {
    session = await startSession("inventory", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    // Created first, so the newest farm (selected by default) is the one under test.
    const other = await call<{ id: string }>("plugin:data|createFarm", {
      userId: user.id,
      name: "Other Farm",
      farmType: "crop",
    });
    foreignItemId = (await addItem(other.id, { product_name: "Elsewhere", quantity: 1 })).id;
    const farm = await call<{ id: string }>("plugin:data|createFarm", {
      userId: user.id,
      name: "North Field",
      farmType: "crop",
    });
    farmId = farm.id;
    // The page may have listed the farms between the two creations and chosen the first.
    await session.page.evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);
    await session.page.reload();
  });
  after(async () => {
    await session?.close();
  });

  it("adds an item, checking the form in order, and shows it in the list and figures", async () => {
    const { page } = session;
    await go("/inventory");
    await page.getByText("Manage inventory for North Field").waitFor();
    await main().getByText("No inventory items yet").waitFor();

    await main().getByRole("button", { name: "Add Item" }).first().click();
    const dialog = page.getByRole("dialog", { name: "Add Inventory Item" });
    const submit = dialog.getByRole("button", { name: "Add Item" });
    await submit.click();
    await dialog.getByText("Product name is required").waitFor();
    assert.equal(await dialog.getByText("Quantity is required").count(), 0);

    await dialog.getByLabel("Product Name *").fill("Maize Seed");
    await submit.click();
    await dialog.getByText("Quantity is required and must be greater than 0").waitFor();
    assert.equal(await dialog.getByText("Product name is required").count(), 0);

    await dialog.getByLabel("Quantity *").fill("20");
    await choose(dialog, "Category", "Seeds");
    await dialog.getByLabel("Unit Cost (GHS)").fill("2.5");
    await dialog.getByLabel("Minimum Stock Level").fill("5");
    await dialog.getByLabel("Maximum Stock Level").fill("100");
    await dialog.getByText("Total Value:").waitFor();
    await dialog.getByText(/^20 kg × GHS\s2\.50$/).waitFor();
    await submit.click();
    await toast("Inventory item added successfully!").waitFor();
    await toast("20 kg of Maize Seed added to inventory").waitFor();
    await dialog.waitFor({ state: "hidden" });

    await card("Maize Seed").waitFor();
    const stored = await item("Maize Seed");
    assert.equal(stored.category, "seeds");
    assert.equal(stored.status, "in_stock");
    assert.deepEqual(await movements(stored.id), [], "opening stock writes no movement");

    const figures = main().getByRole("region", { name: "Inventory figures" });
    await figures.getByText("Total Value (GHS)").waitFor();
    await figures.getByText("50.00").waitFor();

    // One low item raises an alert; an upper-case category from elsewhere still filters in.
    await addItem(farmId, {
      product_name: "Urea",
      quantity: 3,
      min_stock_level: 5,
      category: "fertilizer",
    });
    await addItem(farmId, { product_name: "Bean Seed", quantity: 4, category: "Seeds" });
    await page.reload();
    await card("Urea").waitFor();
    await main().getByText("1 item needs attention").waitFor();
    await main().getByText("3 kg remaining").waitFor();
  });

  it("filters by a category the dialog stores in lower case", async () => {
    const { page } = session;
    await choose(page, "Category", "Seeds");
    await card("Maize Seed").waitFor();
    await card("Bean Seed").waitFor();
    assert.equal(await card("Urea").count(), 0);

    await main().getByLabel("Search inventory").fill("bean");
    await card("Maize Seed").waitFor({ state: "detached" });
    await main().getByLabel("Search inventory").fill("nothing like it");
    await main().getByText("No items found").waitFor();
    await main().getByLabel("Search inventory").fill("");
    await choose(page, "Category", "All Categories");
    await card("Urea").waitFor();
  });

  it("edits an item without a movement", async () => {
    const { page } = session;
    await openCardMenu("Maize Seed", "Edit Item");
    const dialog = page.getByRole("dialog", { name: "Edit Inventory Item" });
    await dialog.getByLabel("Quantity *").fill("30");
    await dialog.getByLabel("Supplier").fill("");
    await dialog.getByRole("button", { name: "Update Item" }).click();
    await toast("Inventory item updated successfully!").waitFor();
    await dialog.waitFor({ state: "hidden" });
    const stored = await item("Maize Seed");
    assert.equal(stored.quantity, 30);
    assert.deepEqual(await movements(stored.id), []);
    await card("Maize Seed").getByText("30 / 100 kg").waitFor();
  });

  it("records losses down to 0 as expired and as damage", async () => {
    const { page } = session;
    const cases = [
      {
        name: "Maize Seed",
        lost: "30",
        type: "Expired/Past Due",
        status: "expired",
        movement: "expired",
      },
      {
        name: "Bean Seed",
        lost: "4",
        type: "Physical Damage",
        status: "out_of_stock",
        movement: "waste",
      },
    ];
    for (const c of cases) {
      await openCardMenu(c.name, "Record Loss");
      const dialog = page.getByRole("dialog", { name: "Record Damage/Loss" });
      await choose(dialog, "Loss Type *", c.type);
      await dialog.getByLabel("Quantity Lost *").fill(String(Number(c.lost) + 1));
      await dialog.getByLabel("Reason/Description *").fill("Found in the store");
      await dialog.getByRole("button", { name: "Record Loss" }).click();
      await toast(`Cannot record loss of ${Number(c.lost) + 1} kg.`).waitFor();

      await dialog.getByLabel("Quantity Lost *").fill(c.lost);
      await dialog.getByText("Out of Stock").waitFor();
      await dialog.getByRole("button", { name: "Record Loss" }).click();
      await toast(
        `${c.lost} kg of ${c.name} has been recorded as ${c.type.toLowerCase()}`,
      ).waitFor();
      await dialog.waitFor({ state: "hidden" });

      const stored = await item(c.name);
      assert.equal(stored.quantity, 0, c.name);
      assert.equal(stored.status, c.status, c.name);
      assert.deepEqual(await movements(stored.id), [
        {
          movement_type: c.movement,
          quantity_change: -Number(c.lost),
          reason: `${c.type}: Found in the store`,
        },
      ]);
    }
    await card("Bean Seed").getByText("out of stock").waitFor();
    await card("Maize Seed").getByText("expired").waitFor();
  });

  it("receives and counts stock on the item page, leaving movements", async () => {
    const { page } = session;
    const id = (await item("Maize Seed")).id;
    await go(`/inventory/${id}`);
    await page.getByRole("heading", { name: "Maize Seed" }).waitFor();

    await page.getByRole("button", { name: "Receive Stock" }).click();
    const receive = page.getByRole("dialog", { name: "Receive Stock" });
    await receive.getByLabel("Quantity Received *").fill("10");
    await receive.getByLabel("Supplier").fill("Agro Ltd");
    await receive.getByRole("button", { name: "Receive Stock" }).click();
    await toast("Stock received successfully!").waitFor();
    await main().getByText("Received: Restock").waitFor();

    await page.getByRole("button", { name: "Count Stock" }).click();
    let count = page.getByRole("dialog", { name: "Count Stock" });
    await count.getByLabel("Counted Quantity *").fill("8");
    await count.getByRole("button", { name: "Save Count" }).click();
    await toast("Stock count recorded successfully!").waitFor();
    await main().getByText("Stock count: recorded 10, counted 8").waitFor();

    await page.getByRole("button", { name: "Count Stock" }).click();
    count = page.getByRole("dialog", { name: "Count Stock" });
    await count.getByRole("button", { name: "Save Count" }).click();
    await toast("Stock count matches the record").waitFor();

    const stored = await item("Maize Seed");
    assert.equal(stored.quantity, 8);
    assert.equal(stored.status, "in_stock");
    assert.equal(stored.supplier, "Agro Ltd");
    assert.deepEqual((await movements(id)).slice(1), [
      { movement_type: "in", quantity_change: 10, reason: "Received: Restock" },
      {
        movement_type: "adjustment",
        quantity_change: -2,
        reason: "Stock count: recorded 10, counted 8",
      },
    ]);
  });

  it("lists every movement in a windowed list behind Show all", async () => {
    const { page } = session;
    const id = (await item("Maize Seed")).id;
    for (let index = 0; index < 200; index += 1) {
      await call("plugin:data|updateInventoryQuantity", {
        itemId: id,
        quantityChange: 1,
        reason: `Delivery ${index}`,
      });
    }
    await page.reload();
    // The count comes from the host; the card shows the newest ten of the first page.
    await main().getByText("And 193 more movements...").waitFor();
    const recent = main().getByRole("list", { name: "Recent movements" }).getByRole("listitem");
    assert.equal(await recent.count(), 10);
    await recent.first().getByText("Delivery 199").waitFor();
    await main().getByRole("button", { name: "Show all" }).click();
    const dialog = page.getByRole("dialog", { name: "All Movements" });
    await dialog.getByText("203 movements, newest first").waitFor();
    const list = dialog.getByRole("list", { name: "All movements" });
    await list.getByText("Delivery 199").waitFor();
    const drawn = await list.getByRole("listitem").count();
    assert.ok(drawn < 40, `only the rows in view are drawn, not ${drawn}`);
    // The oldest lie beyond the first page: scrolling to the end reads them.
    const oldest = list.getByText("Received: Restock");
    const scroller = list.locator("xpath=..");
    for (let attempt = 0; attempt < 40 && !(await oldest.isVisible()); attempt += 1) {
      await scroller.evaluate((element) => (element.scrollTop = element.scrollHeight));
      await page.waitForTimeout(100);
    }
    await oldest.waitFor();
    const atEnd = await list.getByRole("listitem").count();
    assert.ok(atEnd < 40, `only the rows in view are drawn at the end, not ${atEnd}`);
    await page.keyboard.press("Escape");

    // A change on the page reads the list again, the new movement first.
    await page.getByRole("button", { name: "Receive Stock" }).click();
    const receive = page.getByRole("dialog", { name: "Receive Stock" });
    await receive.getByLabel("Quantity Received *").fill("1");
    await receive.getByRole("button", { name: "Receive Stock" }).click();
    await main().getByText("And 194 more movements...").waitFor();
    await recent.first().getByText("Received: Restock").waitFor();
  });

  it("deletes from the card menu", async () => {
    const { page } = session;
    await go("/inventory");
    await openCardMenu("Urea", "Delete Item");
    const confirm = page.getByRole("alertdialog", { name: "Delete Inventory Item" });
    await confirm.getByText('Are you sure you want to delete "Urea"?').waitFor();
    await confirm.getByText("• Current stock quantity (3 kg)").waitFor();
    await confirm.getByRole("button", { name: "Delete Item" }).click();
    await toast("Inventory item deleted successfully!").waitFor();
    await card("Urea").waitFor({ state: "detached" });
    assert.equal(await item("Urea"), undefined);
  });

  it("shows Item Not Found for an item of another farm", async () => {
    const { page } = session;
    await go(`/inventory/${foreignItemId}`);
    await page.getByText("Item Not Found").waitFor();
    await page.getByText("The inventory item you're looking for could not be found.").waitFor();
    await page.getByRole("link", { name: "Back to Inventory" }).click();
    await page.waitForURL("**/inventory");
  });

  it("drops a late answer for a farm no longer selected", async () => {
    const { page } = session;
    await go("/inventory");
    await card("Urea").waitFor({ state: "detached" });
    await main().getByText("Manage inventory for North Field").waitFor();
    // This farm's next read is held back until the other farm is on screen.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route("**/ipc", async (route) => {
      const body = route.request().postDataJSON() as { cmd?: string; args?: { farmId?: string } };
      if (body.cmd === "plugin:data|listInventoryPage" && body.args?.farmId === farmId) {
        await held;
      }
      await route.fallback();
    });
    try {
      await main().getByLabel("Search inventory").fill("e");
      await page.getByRole("combobox", { name: "Current farm" }).click();
      await page.getByRole("option").filter({ hasText: "Other Farm" }).click();
      await main().getByText("Manage inventory for Other Farm").waitFor();
      await card("Elsewhere").waitFor();
      release();
      // The held answer arrives; the other farm's screen keeps its own item alone.
      await page.waitForTimeout(500);
      const names = await main()
        .getByRole("list", { name: "Inventory items" })
        .getByRole("group")
        .evaluateAll((cards) => cards.map((c) => c.getAttribute("aria-label")));
      assert.deepEqual(names, ["Elsewhere"]);
      await main().getByText("Manage inventory for Other Farm").waitFor();
    } finally {
      release();
      await page.unroute("**/ipc");
    }
  });
});
