import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, register, signIn, signOut } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";
import { signInThroughChannel } from "../support/accounts.ts";

const owner = { fullName: "Ama Mensah", email: "ama@example.com", password: "plover-secret-1" };
const worker = { fullName: "Kofi Boateng", email: "kofi@example.com", password: "plover-secret-2" };

const pad = (n: number) => String(n).padStart(2, "0");
const dayText = (day: Date) =>
  `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
const now = new Date();
const firstOfMonth = dayText(new Date(now.getFullYear(), now.getMonth(), 1));
const lastOfPrevious = dayText(new Date(now.getFullYear(), now.getMonth(), 0));
const STAMP = "2026-01-01T00:00:00.000Z";

describe("dashboard", () => {
  let session: Session;
  let call: HostCall;
  let userId: string;
  let farmId: string;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const figure = (title: string) =>
    main()
      .getByRole("link", { name: new RegExp(`^${title} `) })
      .locator('[data-slot="figure-value"]');
  const tile = (label: string) => main().getByRole("group", { name: label, exact: true });
  const money = (amount: number, currency: string) =>
    session.page.evaluate(
      ([value, code]) =>
        new Intl.NumberFormat("en-US", { style: "currency", currency: code }).format(value),
      [amount, currency] as const,
    );
  const sql = (query: string, values: unknown[] = []) => executeSql(call, query, values);

  before(async () => {
    session = await startSession("dashboard", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, owner);
    await session.page.waitForURL("**/dashboard");
    userId = (await call<{ id: string }>("plugin:data|getCurrentUser")).id;
  });
  after(async () => {
    await session?.close();
  });

  it("offers a new user without farms to create one", async () => {
    await main().getByText("No Farms Available").waitFor();
    await main().getByRole("button", { name: "Create New Farm" }).click();
    await session.page.getByRole("dialog", { name: "Create New Farm" }).waitFor();
    await session.page.keyboard.press("Escape");
  });

  it("shows a farm without settings in GHS and creates its settings", async () => {
    const { page } = session;
    const farm = await call<{ id: string }>("plugin:data|createFarm", {
      userId,
      name: "North Field",
      location: "Kumasi",
      description: "Maize on the upper slope",
      farmType: "crop",
    });
    farmId = farm.id;
    assert.equal(
      (await selectRows(call, "SELECT id FROM farm_settings WHERE farm_id = $1", [farmId])).length,
      0,
    );
    await page.reload();
    await main().getByRole("heading", { name: "Dashboard" }).waitFor();
    await main().getByText("Kumasi").waitFor();
    await main().getByText("Maize on the upper slope").waitFor();
    await page.waitForFunction(
      () => document.querySelectorAll('[data-slot="figure-value"]').length === 4,
    );
    assert.equal(await figure("Monthly Expenses").textContent(), await money(0, "GHS"));
    await main().getByText("No tasks found").waitFor();
    await main().getByText("No alerts at this time").waitFor();
    // A file that fails to open is the recovery screen's business, not a card's.
    assert.equal(await main().getByText("Database connected").count(), 0);
    const [settings] = await selectRows<{ currency: string; measurement_unit: string }>(
      call,
      "SELECT currency, measurement_unit FROM farm_settings WHERE farm_id = $1",
      [farmId],
    );
    assert.deepEqual(settings, { currency: "GHS", measurement_unit: "metric" });
  });

  it("counts the farm's records the way the lists would", async () => {
    const { page } = session;
    const rows: [string, unknown[]][] = [
      [
        "INSERT INTO workers (id, farm_id, name, role, status, join_date, created_at, updated_at) " +
          "VALUES ('w1', $1, 'Esi', 'Hand', 'active', '2026-01-01', $2, $2), " +
          "('w2', $1, 'Yaw', 'Hand', 'inactive', '2026-01-01', $2, $2)",
        [farmId, STAMP],
      ],
      [
        "INSERT INTO tasks (id, farm_id, title, status, priority, due_date, created_date, " +
          "created_at, updated_at) VALUES " +
          "('t1', $1, 'Weed plot C', 'pending', 'low', '2030-05-03', $2, $2, $2), " +
          "('t2', $1, 'Fix fence', 'pending', 'high', NULL, $2, $2, $2), " +
          "('t3', $1, 'Spray maize', 'in_progress', 'medium', '2030-05-01', $2, $2, $2), " +
          "('t4', $1, 'Old harvest', 'completed', 'high', '2020-01-01', $2, $2, $2), " +
          "('t5', $1, 'Buy seed', 'pending', 'medium', '2030-05-04', $2, $2, $2), " +
          "('t6', $1, 'Call vet', 'pending', 'low', NULL, $2, $2, $2), " +
          "('t7', $1, 'Mend shed', 'pending', 'low', '2030-05-02', $2, $2, $2), " +
          "('t8', $1, 'Plan rotation', 'pending', 'low', '2030-05-09', $2, $2, $2)",
        [farmId, STAMP],
      ],
      [
        "INSERT INTO expenses (id, farm_id, description, category, amount, date, created_at, " +
          "updated_at) VALUES ('e1', $1, 'Diesel', 'Fuel', 1000, $2, $4, $4), " +
          "('e2', $1, 'Seed', 'Seeds', 250.5, $2, $4, $4), " +
          "('e3', $1, 'Old bill', 'Fuel', 99, $3, $4, $4)",
        [farmId, firstOfMonth, lastOfPrevious, STAMP],
      ],
      [
        "INSERT INTO crop_types (id, farm_id, name, created_at, updated_at) " +
          "VALUES ('ct', $1, 'Maize', $2, $2)",
        [farmId, STAMP],
      ],
      [
        "INSERT INTO crop_cycles (id, farm_id, crop_type_id, status, area_planted, area_unit, " +
          "created_at, updated_at) VALUES ('c1', $1, 'ct', 'planned', 2, 'acres', $2, $2), " +
          "('c2', $1, 'ct', 'growing', 1.5, 'acres', $2, $2), " +
          "('c3', $1, 'ct', 'failed', 5, 'acres', $2, $2), " +
          "('c4', $1, 'ct', 'planted', 3, 'hectares', $2, $2)",
        [farmId, STAMP],
      ],
    ];
    for (const [query, values] of rows) await sql(query, values);

    await page.reload();
    await page.waitForFunction(
      () => document.querySelectorAll('[data-slot="figure-value"]')[1]?.textContent?.trim() === "7",
    );
    assert.equal(await figure("Workers").textContent(), "1");
    assert.equal(await figure("Inventory Items").textContent(), "0");
    assert.equal(await figure("Monthly Expenses").textContent(), await money(1250.5, "GHS"));
    const recent = main().getByRole("region", { name: "Recent Tasks" });
    assert.deepEqual(await recent.locator("li p.font-medium").allTextContents(), [
      "Fix fence",
      "Call vet",
      "Spray maize",
      "Mend shed",
      "Weed plot C",
    ]);
    await recent.getByText("Due: No due date • Priority: High").first().waitFor();
    await recent.getByText("Due: 2030-05-01 • Priority: Medium").waitFor();
    // 3.5 acres and 3 hectares of active cycles, in the metric farm's hectares.
    assert.equal(await tile("Total Area").locator("span").nth(1).textContent(), "4.42 ha");
    assert.equal(await tile("Active Crops").locator("span").nth(1).textContent(), "3");
    await main().getByText("You have 7 pending tasks remaining.").waitFor();

    await sql("UPDATE farm_settings SET currency = 'CUSTOM:XYZ' WHERE farm_id = $1", [farmId]);
    await page.reload();
    await page.waitForFunction(() =>
      document.querySelectorAll('[data-slot="figure-value"]')[3]?.textContent?.includes("XYZ"),
    );
    assert.equal(await figure("Monthly Expenses").textContent(), "XYZ 1,250.50");

    await main()
      .getByRole("link", { name: /^Pending Tasks 7/ })
      .click();
    await page.waitForURL("**/tasks");
  });

  it("gives an owner a Quick Add menu whose entries navigate", async () => {
    const { page } = session;
    const entries: [string, string][] = [
      ["Add Worker", "/workers"],
      ["Create Task", "/tasks"],
      ["Add Inventory Item", "/inventory"],
      ["Add Equipment", "/equipment"],
      ["Record Expense", "/expenses"],
    ];
    for (const [entry, path] of entries) {
      await go("/dashboard");
      await main().getByRole("button", { name: "Quick Add" }).click();
      const menu = page.getByRole("menu");
      await menu.getByText("Add New").waitFor();
      await menu.getByRole("menuitem", { name: entry, exact: true }).click();
      await page.waitForURL(`**${path}`);
      assert.equal(await page.getByRole("dialog").count(), 0, `${entry} opens no form`);
    }
    await go("/dashboard");
    for (const action of ["Add Worker", "Create Task", "Add Inventory", "Record Expense"]) {
      await main()
        .getByRole("region", { name: "Quick Actions" })
        .getByRole("link", { name: action, exact: true })
        .waitFor();
    }
  });

  it("gives a worker the viewing actions only", async () => {
    const { page } = session;
    const created = await call<{ id: string }>("plugin:data|createLocalUser", worker);
    // Making an account signs it in; the owner's page carries on as the owner.
    await signInThroughChannel(call, owner.email, owner.password);
    const empty = await call<{ id: string }>("plugin:data|createFarm", {
      userId,
      name: "Hill Pasture",
      farmType: "livestock",
    });
    await call("plugin:data|saveFarmPermission", {
      permission: {
        id: crypto.randomUUID(),
        farm_id: empty.id,
        user_id: created.id,
        permission_type: "WORKER",
        granted_at: new Date().toISOString(),
        is_active: true,
      },
    });
    await signOut(page);
    await signIn(page, worker.email, worker.password);
    await page.waitForURL("**/dashboard");
    await main().getByText("Hill Pasture").first().waitFor();
    await main().getByText("No tasks found").waitFor();
    const actions = main().getByRole("region", { name: "Quick Actions" });
    assert.deepEqual(await actions.getByRole("link").allTextContents(), [
      "View My Tasks",
      "View Inventory",
      "View Schedule",
    ]);
    assert.equal(await main().getByRole("button", { name: "Quick Add" }).count(), 0);
    assert.equal(await main().getByText("Create First Task").count(), 0);
    await actions.getByRole("link", { name: "View Schedule" }).click();
    await page.waitForURL("**/tasks");
  });
});
