// Every screen in an 800×600 window and on a phone (Chromium's mobile emulation at 390×844): no
// sideways scrolling, no figure cut or wrapped, the daily field screens worked by touch alone,
// and a dashboard that keeps a thousand alerts readable.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Page } from "playwright-core";
import { openBrowser, startSession, tempDir, type Browser, type Session } from "../support/app.ts";
import { origin, register } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";

const PHONE = { width: 390, height: 844 };
const SMALL_WINDOW = { width: 800, height: 600 };

/** Today in the browser's (and test machine's) calendar, moved by `offset` days. */
const localDay = (offset = 0) => {
  const day = new Date();
  day.setDate(day.getDate() + offset);
  return `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, "0")}-${String(day.getDate()).padStart(2, "0")}`;
};

/** What is wrong with the layout on screen: sideways scrolling and cut or wrapped figures. */
async function layoutFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const faults: string[] = [];
    const root = document.documentElement;
    if (root.scrollWidth > root.clientWidth + 1) {
      faults.push(`page scrolls sideways (${root.scrollWidth} > ${root.clientWidth})`);
    }
    const main = document.querySelector("main");
    if (main && main.scrollWidth > main.clientWidth + 1) {
      const edge = main.getBoundingClientRect().right;
      const wide = [...main.querySelectorAll<HTMLElement>("*")]
        .filter((node) => node.getBoundingClientRect().right > edge + 1)
        .slice(0, 3)
        .map((node) => `${node.tagName.toLowerCase()}.${node.className}`.slice(0, 120));
      faults.push(
        `content scrolls sideways (${main.scrollWidth} > ${main.clientWidth}): ${wide.join(" | ")}`,
      );
    }
    for (const figure of document.querySelectorAll<HTMLElement>(
      '[data-slot="stat-value"], [data-slot="figure-value"]',
    )) {
      const lineHeight = parseFloat(getComputedStyle(figure).lineHeight);
      const lines = Math.round(figure.getBoundingClientRect().height / lineHeight);
      if (figure.scrollWidth > figure.clientWidth + 1 || lines > 1) {
        faults.push(`figure "${figure.textContent}" is cut or wrapped`);
      }
    }
    return faults;
  });
}

/** Visible buttons, links styled as buttons and fields smaller than a fingertip (44 px). */
async function smallTargets(page: Page, scope: string): Promise<string[]> {
  return page.evaluate((selector) => {
    const root = document.querySelector(selector) ?? document.body;
    const small: string[] = [];
    for (const control of root.querySelectorAll<HTMLElement>(
      '[data-slot="button"], [data-slot="input"], [data-slot="select-trigger"], select:not([aria-hidden="true"])',
    )) {
      const box = control.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue;
      if (box.height < 43.5 || box.width < 43.5) {
        small.push(
          `${control.getAttribute("aria-label") ?? control.textContent?.trim()}: ${box.width}×${box.height}`,
        );
      }
    }
    return small;
  }, scope);
}

describe("small screens and a phone in the field", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;
  let cycleId: string;
  let itemId: string;
  let phone: Browser | null = null;

  const data = <T>(name: string, args: Record<string, unknown>) =>
    call<T>(`plugin:data|${name}`, args);

  before(async () => {
    session = await startSession("small-screens", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, {
      fullName: "Wanjiru Kamau",
      email: "wanjiru@example.com",
      password: "plover-secret-12",
    });
    await session.page.waitForURL("**/dashboard");
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    farmId = (
      await data<{ id: string }>("createFarm", {
        userId: user.id,
        name: "Nakuru Highlands Mixed Farm",
        location: "Nakuru County, Kenya",
        farmType: "mixed",
      })
    ).id;
    await data("getOrCreateFarmSettings", { farmId });
    await data("updateFarmSettings", { userId: user.id, farmId, changes: { currency: "KES" } });
    const cropType = await data("createCropType", {
      farmId,
      form: { name: "Tomatoes", variety: "Anna F1", yield_unit: "tons", area_unit: "hectares" },
    });
    cycleId = (
      await data<{ id: string }>("startCropCycle", {
        cropType,
        farmId,
        form: {
          cycle_name: "Tomatoes - Long rains",
          planting_date: localDay(-40),
          area_planted: 2,
        },
        usages: [],
      })
    ).id;
    const imported = (kind: string, rows: Record<string, unknown>[]) =>
      data("importRecords", { farmId, kind, rows });
    // Two lots of one product, both expired: the alerts must tell them apart.
    await imported("inventory", [
      {
        product_name: "Tomatoes (Anna F1)",
        product_type: "finished_goods",
        quantity: 4000,
        unit: "kg",
        unit_cost: 201,
        batch_lot_number: "TOM-0003",
        expiry_date: localDay(-3),
      },
      {
        product_name: "Tomatoes (Anna F1)",
        product_type: "finished_goods",
        quantity: 12,
        unit: "kg",
        unit_cost: 150,
        batch_lot_number: "TOM-0004",
        expiry_date: localDay(-2),
      },
      {
        product_name: "Foliar feed",
        product_type: "raw_material",
        quantity: 5,
        unit: "liters",
        unit_cost: 900,
      },
    ]);
    itemId = (
      await selectRows<{ id: string }>(
        call,
        "SELECT id FROM inventory WHERE farm_id = $1 AND product_name = 'Foliar feed'",
        [farmId],
      )
    )[0].id;
    await imported("workers", [
      { name: "Otieno Odhiambo", role: "Field supervisor", joinDate: "2025-01-06" },
    ]);
    await imported("equipment", [
      { name: "Knapsack sprayer", type: "Sprayer", purchase_price: 804000 },
    ]);
    await imported("expenses", [
      {
        description: "Greenhouse polythene",
        category: "Utilities",
        amount: 804000,
        date: localDay(),
      },
    ]);
    await imported("livestock", [
      { type: "Cattle", breed: "Friesian", tag_number: "KE-0001", name: "Wambui" },
    ]);
    await data("createTask", {
      farmId,
      task: { title: "Scout for tuta absoluta", priority: "high", due_date: localDay() },
    });
    await session.page.evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);
  });
  after(async () => {
    await phone?.close();
    await session?.close();
  });

  const routes = () => [
    "/dashboard",
    "/farms",
    `/farms/${farmId}`,
    `/farms/${farmId}/settings`,
    "/crops",
    `/farms/${farmId}/crops/${cycleId}`,
    "/workers",
    "/tasks",
    "/inventory",
    `/inventory/${itemId}`,
    "/equipment",
    "/expenses",
    "/sales",
    "/reports",
    "/livestock",
    "/settings",
  ];

  async function checkEveryScreen(page: Page) {
    const faults: string[] = [];
    for (const route of routes()) {
      await page.goto(origin(session.app.url) + route);
      await page.getByRole("main").locator("h1").first().waitFor();
      await page.waitForLoadState("networkidle");
      for (const fault of await layoutFaults(page)) faults.push(`${route}: ${fault}`);
    }
    assert.deepEqual(faults, []);
  }

  it("fits every screen into an 800×600 window, with the sidebar behind a menu button", async () => {
    const { page } = session;
    await page.setViewportSize(SMALL_WINDOW);
    await checkEveryScreen(page);
    // The money figure keeps its code and amount on one line.
    await page.goto(`${origin(session.app.url)}/dashboard`);
    const expenses = page
      .getByRole("main")
      .getByRole("link", { name: /Monthly Expenses/ })
      .locator('[data-slot="figure-value"]');
    assert.equal((await expenses.textContent())?.replace(/\s+/g, " ").trim(), "KES 804,000.00");
    assert.equal(await page.locator("aside").count(), 0);
    await page.getByRole("button", { name: "Toggle sidebar" }).click();
    await page
      .getByRole("dialog", { name: "Sidebar" })
      .getByRole("link", { name: "Tasks" })
      .click();
    await page.waitForURL("**/tasks");
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  it("fits every screen on a phone and works the daily field screens by touch", async () => {
    phone = await openBrowser(tempDir("small-screens-phone"), PHONE, { mobile: true });
    const { page } = phone;
    await page.goto(`${origin(session.app.url)}/dashboard`);
    await page.evaluate((id) => localStorage.setItem("selected_farm_id", id), farmId);
    await checkEveryScreen(page);

    // Tasks: reached from the menu, added in a full-height sheet, every control finger-sized.
    await page.goto(`${origin(session.app.url)}/dashboard`);
    await page.getByRole("button", { name: "Toggle sidebar" }).tap();
    await page.getByRole("dialog", { name: "Sidebar" }).getByRole("link", { name: "Tasks" }).tap();
    await page.waitForURL("**/tasks");
    await page.getByRole("main").getByRole("button", { name: "Add Task" }).tap();
    const sheet = page.getByRole("dialog", { name: "Add Task" });
    const box = await sheet.boundingBox();
    assert.ok(box && box.x === 0 && box.y === 0 && box.width === PHONE.width, JSON.stringify(box));
    assert.equal(box?.height, PHONE.height);
    assert.deepEqual(await smallTargets(page, '[role="dialog"]'), []);
    await sheet.getByLabel("Title *").fill("Stake the tomatoes");
    await sheet.getByRole("button", { name: "Create Task" }).tap();
    await sheet.waitFor({ state: "detached" });
    await page.getByRole("main").getByText("Stake the tomatoes").waitFor();

    // Stock: receive and count on the item's screen.
    await page.goto(`${origin(session.app.url)}/inventory/${itemId}`);
    await page.getByRole("button", { name: "Receive Stock" }).tap();
    const receive = page.getByRole("dialog", { name: "Receive Stock" });
    await receive.getByLabel("Quantity Received *").fill("20");
    assert.deepEqual(await smallTargets(page, '[role="dialog"]'), []);
    await receive.getByRole("button", { name: "Receive Stock" }).tap();
    await receive.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Count Stock" }).tap();
    const count = page.getByRole("dialog", { name: "Count Stock" });
    await count.getByLabel("Counted Quantity *").fill("24");
    await count
      .getByRole("button", { name: /Count|Save/ })
      .last()
      .tap();
    await count.waitFor({ state: "detached" });
    const stored = await selectRows<{ quantity: number }>(
      call,
      "SELECT quantity FROM inventory WHERE id = $1",
      [itemId],
    );
    assert.equal(stored[0].quantity, 24);

    // The alerts behind the bell, opened and followed by touch.
    await page.getByRole("button", { name: /^Notifications/ }).tap();
    const alerts = page.getByRole("dialog", { name: "Alerts" });
    await alerts.getByText(/Expired stock: Tomatoes \(Anna F1\), lot TOM-0003/).tap();
    await page.waitForURL("**/inventory/**");
    assert.deepEqual(await smallTargets(page, "header"), []);
  });

  it("keeps a thousand alerts on the dashboard readable: counted by kind, nothing cut", async () => {
    await executeSql(
      call,
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) " +
        "INSERT INTO tasks (id, farm_id, title, status, priority, due_date, created_date, " +
        "created_at, updated_at) SELECT 'late-' || i, $1, 'Spray block ' || i, 'pending', " +
        "'medium', $2, $2, $2, $2 FROM n",
      [farmId, localDay(-5)],
    );
    const { page } = session;
    for (const size of [SMALL_WINDOW, PHONE]) {
      await page.setViewportSize(size);
      await page.goto(`${origin(session.app.url)}/dashboard`);
      const card = page.getByRole("region", { name: "Alerts & Notifications" });
      const overdue = card.getByRole("group", { name: "Overdue tasks" });
      await overdue.getByLabel("1000 overdue tasks").waitFor();
      await overdue.getByText("And 997 more").waitFor();
      await card.getByText(/You have \d+ pending tasks remaining\./).waitFor();
      const expired = card.getByRole("group", { name: "Expired stock" });
      const texts = await expired.getByRole("listitem").allTextContents();
      assert.equal(texts.length, 2);
      assert.notEqual(texts[0], texts[1]);
      // Dates as the app writes them, not as stored.
      assert.doesNotMatch(texts.join(" "), /\d{4}-\d{2}-\d{2}/);
      const cut = await card.evaluate((region) =>
        [...region.querySelectorAll<HTMLElement>("a, p, span")]
          .filter((node) => node.scrollWidth > node.clientWidth + 1)
          .map((node) => node.textContent),
      );
      assert.deepEqual(cut, []);
      assert.deepEqual(await layoutFaults(page), []);
      assert.equal(await page.getByText("Database connected").count(), 0);
    }
    await page.setViewportSize({ width: 1280, height: 800 });
  });
});
