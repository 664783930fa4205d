import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Locator } from "playwright-core";
import { startSession, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { hostCall, type HostCall } from "../support/host.ts";

const owner = { fullName: "Ama Owusu", email: "owner@example.com", password: "plover-secret-1" };
const ITEMS = 400;
const SALES = 400;
const FARMS = 300;

const padded = (index: number) => String(index).padStart(3, "0");

/** Runs `make(index)` for 1..count, a few calls at a time. */
async function inBatches(count: number, make: (index: number) => Promise<unknown>) {
  for (let start = 1; start <= count; start += 25) {
    const batch = [];
    for (let index = start; index < start + 25 && index <= count; index += 1) {
      batch.push(make(index));
    }
    await Promise.all(batch);
  }
}

/** Runs `make(index)` for 1..count, each after the one before has finished. */
async function inSequence(count: number, make: (index: number) => Promise<unknown>) {
  for (let index = 1; index <= count; index += 1) await make(index);
}

describe("long lists draw a screenful", () => {
  let session: Session;
  let call: HostCall;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");

  /** Scrolls the page's scrolling area to its end until `last` is shown. */
  async function scrollUntil(last: Locator) {
    for (let attempt = 0; attempt < 40 && !(await last.isVisible()); attempt += 1) {
      await main().evaluate((element) => {
        element.scrollTop = element.scrollHeight;
      });
      await session.page.waitForTimeout(100);
    }
    await last.waitFor();
  }

  before(async () => {
    session = await startSession("long-lists");
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    const farmId = (
      await call<{ id: string }>("plugin:data|createFarm", {
        userId: user.id,
        name: "Big Farm",
        location: "Kumasi",
        farmType: "crop",
      })
    ).id;
    await inBatches(ITEMS, (index) =>
      call("plugin:data|createInventoryItem", {
        farmId,
        item: {
          product_name: `Item ${padded(index)}`,
          product_type: "supplies",
          unit: "kg",
          quantity: index,
        },
      }),
    );
    // One sale a day, so the newest-first list ends with the first one. The list is newest
    // first by the time each sale was stored: calls made at once are stored in any order, so
    // each sale waits for the one before.
    await inSequence(SALES, (index) =>
      call("plugin:data|createSaleRecord", {
        farmId,
        sale: {
          customer_name: `Customer ${padded(index)}`,
          quantity: 1,
          unit: "kg",
          unit_price: 10,
          currency: "GHS",
          quality_grade: "standard",
          packaging_type: "bulk",
          payment_terms: "cash",
          sale_date: new Date(Date.UTC(2020, 0, index)).toISOString().slice(0, 10),
        },
      }),
    );
    await inBatches(FARMS - 1, (index) =>
      call("plugin:data|createFarm", { userId: user.id, name: `Farm ${padded(index)}` }),
    );
    await session.page.evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);
    await session.page.reload();
  });
  after(async () => {
    await session?.close();
  });

  it("inventory: a few dozen cards in the page, and scrolling reaches the last item", async () => {
    await go("/inventory");
    const list = main().getByRole("list", { name: "Inventory items" });
    const cards = list.getByRole("listitem");
    await cards.first().waitFor({ timeout: 30_000 });
    assert.equal(await cards.first().getAttribute("aria-setsize"), String(ITEMS));
    const shown = await cards.count();
    assert.ok(shown > 0 && shown <= 60, `${shown} of ${ITEMS} cards in the page`);

    await scrollUntil(list.locator(`[aria-posinset="${ITEMS}"]`));
    const atEnd = await cards.count();
    assert.ok(atEnd <= 60, `${atEnd} cards in the page at the end`);

    // Filtering works on every item, not only on the ones drawn.
    await main().getByLabel("Search inventory").fill("Item 007");
    await main().getByRole("group", { name: "Item 007", exact: true }).waitFor();
    await session.page.waitForFunction(
      () => document.querySelectorAll("main [role=list] [role=listitem]").length === 1,
    );
  });

  it("sales: a few dozen rows in the table, and scrolling reaches the oldest sale", async () => {
    await go("/sales");
    const rows = main()
      .getByRole("row")
      .filter({ hasText: /Customer \d{3}/ });
    // The first visit loads the screen's code and the first page of sales: room for a busy
    // machine.
    await rows.filter({ hasText: `Customer ${padded(SALES)}` }).waitFor({ timeout: 30_000 });
    const shown = await rows.count();
    assert.ok(shown > 0 && shown <= 80, `${shown} of ${SALES} sales in the page`);

    await scrollUntil(rows.filter({ hasText: "Customer 001" }));
    const atEnd = await rows.count();
    assert.ok(atEnd <= 80, `${atEnd} rows in the page at the end`);
    assert.equal(await rows.filter({ hasText: `Customer ${padded(SALES)}` }).count(), 0);

    // Scrolling back shows the newest again.
    await main().evaluate((element) => {
      element.scrollTop = 0;
    });
    await rows.filter({ hasText: `Customer ${padded(SALES)}` }).waitFor({ timeout: 30_000 });
  });

  it("farm switcher: a screenful of options, typing filters, keys pick a farm", async () => {
    const { page } = session;
    await go("/farms");
    const switcher = page.getByRole("combobox", { name: "Current farm" });
    await switcher.getByText("Big Farm").waitFor();

    await switcher.click();
    const listbox = page.getByRole("listbox", { name: "Farms" });
    const options = listbox.getByRole("option");
    await options.first().waitFor();
    assert.equal(await options.first().getAttribute("aria-setsize"), String(FARMS));
    const shown = await options.count();
    assert.ok(shown > 0 && shown <= 20, `${shown} of ${FARMS} farms in the page`);
    assert.equal(
      await listbox.getByRole("option", { selected: true }).innerText(),
      "Big Farm\nKumasi",
    );

    const search = page.getByRole("combobox", { name: "Search farms" });
    assert.ok(await search.evaluate((element) => element === document.activeElement));
    // Every word typed must appear in the name or the location.
    await page.keyboard.type("farm 29");
    const expected = ["Farm 029", "Farm 129", "Farm 229"];
    for (let index = 290; index < 300; index += 1) expected.push(`Farm ${index}`);
    await page.waitForFunction(
      (count) =>
        document.querySelector("[role=listbox] [role=option]")?.getAttribute("aria-setsize") ===
        String(count),
      expected.length,
    );
    for (const text of await options.allInnerTexts()) assert.ok(expected.includes(text.trim()));

    await page.keyboard.press("ArrowDown");
    const active = await search.getAttribute("aria-activedescendant");
    const picked = (await page.locator(`[id="${active}"]`).innerText()).trim();
    assert.equal(picked, (await options.nth(1).innerText()).trim());
    await page.keyboard.press("Enter");
    await listbox.waitFor({ state: "hidden" });
    await switcher.getByText(picked).waitFor();
    assert.equal(
      await page.evaluate(() => document.activeElement?.getAttribute("aria-label")),
      "Current farm",
    );

    // Reopened from the keyboard, nothing matches a stray word, and Escape keeps the farm.
    await page.keyboard.press("ArrowDown");
    await page.keyboard.type("nowhere");
    await page.getByRole("status").filter({ hasText: 'No farms match "nowhere"' }).waitFor();
    await page.keyboard.press("Escape");
    await search.waitFor({ state: "hidden" });
    await switcher.getByText(picked).waitFor();
  });
});
