// The farm's alerts as a person meets them: the dashboard card grouped by kind with links to the
// records, the header bell with its count and list, and "Dismiss for today", all on the page's
// own calendar day, which the browser's clock moves on.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { createFarm, origin, register } from "../support/flows.ts";
import { hostCall, selectRows, type HostCall } from "../support/host.ts";

const owner = { fullName: "Efua Owusu", email: "efua@example.com", password: "plover-secret-1" };
// The page's today: local time in the browser's zone.
const TODAY = new Date(2026, 2, 10, 9, 0);
const TOMORROW = new Date(2026, 2, 11, 9, 0);
const day = (date: number) => new Date(2026, 2, date, 9, 0);

describe("farm alerts", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;
  let itemId: string;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const card = () => main().getByRole("region", { name: "Alerts & Notifications" });
  const bell = () =>
    session.page.getByRole("banner").getByRole("button", { name: /^Notifications/ });

  before(async () => {
    session = await startSession("alerts", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.clock.install({ time: TODAY });
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    await createFarm(session.page, "River Farm");
    await session.page.getByText("Farm created successfully!").waitFor();
    farmId = (await selectRows<{ id: string }>(call, "SELECT id FROM farms"))[0].id;

    for (const task of [
      { title: "Mend fence", due_date: "2026-03-09" },
      { title: "Move herd", due_date: "2026-03-10" },
      { title: "Weed rows", due_date: "2026-03-11" },
      { title: "Old chore", due_date: "2026-03-01", status: "completed" },
    ]) {
      await call("plugin:data|createTask", { farmId, task });
    }
    const item = await call<{ id: string }>("plugin:data|createInventoryItem", {
      farmId,
      item: {
        product_name: "Seed bags",
        product_type: "supplies",
        unit: "bags",
        quantity: 2,
        min_stock_level: 5,
      },
    });
    itemId = item.id;
    for (const [name, next] of [
      ["Old Tractor", "2026-03-01"],
      ["Water Pump", "2026-04-09"],
      ["Baler", "2026-04-10"],
    ]) {
      await call("plugin:data|createEquipment", {
        farmId,
        equipment: { name, type: "Tractor", next_maintenance: next },
      });
    }
  });
  after(async () => {
    await session?.close();
  });

  it("lists the alerts on the dashboard by kind, with links that open the records", async () => {
    const { page } = session;
    await go("/dashboard");
    const group = (label: string) => card().getByRole("group", { name: label });
    await group("Overdue tasks").getByText("Overdue task: Mend fence (due Mar 9, 2026)").waitFor();
    // A task due today is due today, not overdue; tomorrow's is neither.
    await group("Tasks due today").getByText("Task due today: Move herd").waitFor();
    assert.equal(
      await card()
        .getByText(/Weed rows/)
        .count(),
      0,
    );
    await group("Low stock").getByText("Low stock: Seed bags").waitFor();
    await group("Maintenance overdue")
      .getByText(/Old Tractor/)
      .waitFor();
    // 30 days ahead is due soon; 31 days ahead is not yet.
    await group("Maintenance due within 30 days")
      .getByText(/Water Pump/)
      .waitFor();
    assert.equal(await card().getByText(/Baler/).count(), 0);
    await card().getByText("You have 3 pending tasks remaining.").waitFor();

    await card().getByRole("link", { name: "Low stock: Seed bags" }).click();
    await page.waitForURL(`**/inventory/${itemId}`);

    await go("/dashboard");
    await card()
      .getByRole("link", { name: /^Maintenance overdue: Old Tractor/ })
      .click();
    await page.waitForURL("**/equipment");
    const machine = (name: string) => main().getByRole("article", { name, exact: true });
    await machine("Old Tractor").getByText("(Overdue)").waitFor();
    assert.equal(await machine("Old Tractor").getByText("(Due Soon)").count(), 0);
    await machine("Water Pump").getByText("(Due Soon)").waitFor();
    assert.equal(
      await machine("Baler")
        .getByText(/\((Due Soon|Overdue)\)/)
        .count(),
      0,
    );
  });

  it("counts the alerts on the bell and opens each record from its list", async () => {
    const { page } = session;
    await go("/dashboard");
    await card().getByText("Low stock: Seed bags").waitFor();
    assert.equal(await bell().getAttribute("aria-label"), "Notifications (5)");
    await bell().click();
    const list = page.getByRole("list", { name: "Alerts list" });
    assert.equal(await list.getByRole("button", { name: /^Dismiss for today: / }).count(), 5);
    await list
      .getByRole("button", { name: "Overdue task: Mend fence (due Mar 9, 2026)", exact: true })
      .click();
    await page.waitForURL("**/tasks");
    await bell().click();
    await list.getByRole("button", { name: "Low stock: Seed bags", exact: true }).click();
    await page.waitForURL(`**/inventory/${itemId}`);
  });

  it("hides a dismissed alert until the page's today moves on", async () => {
    const { page } = session;
    await go("/dashboard");
    await bell().click();
    const list = page.getByRole("list", { name: "Alerts list" });
    await list
      .getByRole("button", { name: "Dismiss for today: Overdue task: Mend fence (due Mar 9, 2026)" })
      .click();
    await page.getByRole("banner").getByRole("button", { name: "Notifications (4)" }).waitFor();
    await page.keyboard.press("Escape");
    assert.equal(
      await card()
        .getByText(/Mend fence/)
        .count(),
      0,
    );

    // Still hidden after a reload the same day.
    await page.reload();
    await card().getByText("Low stock: Seed bags").waitFor();
    assert.equal(
      await card()
        .getByText(/Mend fence/)
        .count(),
      0,
    );
    assert.equal(await bell().getAttribute("aria-label"), "Notifications (4)");

    // The next morning the open window reads its alerts again: the dismissed one is back,
    // yesterday's "due today" task is overdue now, and the Baler's maintenance is 30 days away.
    await page.clock.setSystemTime(TOMORROW);
    await page.clock.fastForward(61_000);
    await card().getByText("Overdue task: Mend fence (due Mar 9, 2026)").waitFor();
    await card().getByText("Overdue task: Move herd (due Mar 10, 2026)").waitFor();
    await card().getByText("Task due today: Weed rows").waitFor();
    await card()
      .getByText(/Maintenance due soon: Baler/)
      .waitFor();
    assert.equal(await bell().getAttribute("aria-label"), "Notifications (7)");
  });

  it("sends no daily reminder once it is switched off in User Settings", async () => {
    const { page } = session;
    await go("/settings");
    await page.getByRole("tab", { name: "Notifications" }).click();
    const reminder = page.getByRole("switch", { name: "Daily Alert Reminder" });
    await reminder.click();
    await page.getByText("Daily alert reminder turned off").waitFor();
    assert.deepEqual(await call("plugin:data|getAlertSettings"), { dailyReminder: false });

    // Note what the page asks the host to show from here on.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { __notes: string[] }).__notes = seen;
      const Host = window.Notification;
      class Noting extends Host {
        constructor(title: string, options?: NotificationOptions) {
          super(title, options);
          seen.push(options?.body ?? "");
        }
      }
      Object.defineProperty(window, "Notification", { value: Noting, configurable: true });
    });
    const notes = () => page.evaluate(() => (window as unknown as { __notes: string[] }).__notes);

    // A new day with a new alert ("Weed rows" is overdue now): nothing is sent.
    await page.clock.setSystemTime(day(12));
    await page.clock.fastForward(61_000);
    await bell()
      .and(page.getByRole("button", { name: "Notifications (7)" }))
      .waitFor();
    await page.waitForTimeout(500);
    assert.deepEqual(await notes(), []);

    // Switched on again, the next day's reminder names what is new since the last one sent.
    await reminder.click();
    await page.getByText("Daily alert reminder turned on").waitFor();
    await page.clock.setSystemTime(day(13));
    await page.clock.fastForward(61_000);
    await page.waitForFunction(
      () => (window as unknown as { __notes: string[] }).__notes.length > 0,
    );
    assert.deepEqual(await notes(), ["New today: 1 overdue task."]);
  });
});
