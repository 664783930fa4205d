import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { createFarm, origin, register } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";

const account = { fullName: "Ama Mensah", email: "ama@example.com", password: "plover-secret-1" };

// Maintenance is counted in days to midnight UTC of the date.
const utcDay = (offsetDays: number) =>
  new Date(Date.now() + offsetDays * 86_400_000).toISOString().slice(0, 10);

describe("equipment", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const card = (name: string) => main().getByRole("article", { name, exact: true });
  const stat = (title: string) =>
    main().getByRole("group", { name: title }).locator("[data-slot=stat-value]");
  const choose = async (
    scope: ReturnType<Session["page"]["getByRole"]>,
    label: string,
    option: string,
  ) => {
    await scope.getByLabel(label, { exact: true }).click();
    await session.page.getByRole("option", { name: option, exact: true }).click();
  };

  before(async () => {
    session = await startSession("equipment", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, account);
    await session.page.waitForURL("**/dashboard");
    await createFarm(session.page, "North Field");
    await toast("Farm created successfully!").waitFor();
    farmId = (await selectRows<{ id: string }>(call, "SELECT id FROM farms"))[0].id;
    await call("plugin:data|createWorker", {
      farmId,
      name: "Kofi Boateng",
      role: "Equipment Operator",
      status: "active",
      joinDate: "2026-01-05",
    });
  });
  after(async () => {
    await session?.close();
  });

  it("adds equipment with an operator from the workers and marks maintenance due within 30 days", async () => {
    const { page } = session;
    await go("/equipment");
    await main().getByText("No equipment yet").waitFor();

    await main().getByRole("button", { name: "Add Equipment" }).click();
    const dialog = page.getByRole("dialog", { name: "Add Equipment" });
    await dialog.getByLabel("Equipment Name *").fill("Blue Tractor");
    await dialog.getByLabel("Current Value (GHS)").fill("12000");
    await dialog.getByLabel("Next Maintenance Date").fill(utcDay(30));
    await choose(dialog, "Assigned Operator", "Kofi Boateng");
    await dialog.getByRole("button", { name: "Add Equipment" }).click();
    await toast("Equipment added successfully").waitFor();
    await card("Blue Tractor").getByText("(Due Soon)").waitFor();
    await card("Blue Tractor").getByText("Kofi Boateng").waitFor();
    assert.equal(await card("Blue Tractor").getByText("Purchase Price").count(), 0);
    const [row] = await selectRows<Record<string, unknown>>(call, "SELECT * FROM equipment");
    assert.deepEqual(
      [row.operator, row.current_value, row.purchase_price, row.hours_used, row.fuel_type],
      ["Kofi Boateng", 12000, 0, 0, "Diesel"],
    );

    await call("plugin:data|createEquipment", {
      farmId,
      equipment: {
        name: "Seed Drill",
        type: "Planter",
        current_value: 3000.5,
        next_maintenance: utcDay(31),
        operator: "Unassigned",
      },
    });
    await call("plugin:data|createEquipment", {
      farmId,
      equipment: { name: "Old Planter", type: "Planter", next_maintenance: "2020-01-01" },
    });
    await go("/equipment");
    await card("Seed Drill").waitFor();
    assert.equal(await card("Seed Drill").getByText("(Due Soon)").count(), 0);
    await card("Seed Drill").getByText("Unassigned").waitFor();
    await card("Old Planter").getByText("(Overdue)").waitFor();
    const alerts = main().getByRole("region", { name: "Maintenance Alerts" });
    await alerts.getByText("2 equipment items need maintenance soon").waitFor();
    assert.deepEqual(
      [await stat("Total Equipment").textContent(), await stat("Maintenance Due").textContent()],
      ["3", "2"],
    );
    assert.match((await stat("Total Value").textContent()) ?? "", /15,000\.50$/);
  });

  it("narrows value and due maintenance to the listed type, not the totals", async () => {
    const { page } = session;
    await main().getByRole("combobox", { name: "Type" }).click();
    await page.getByRole("option", { name: "Planter", exact: true }).click();
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 2);
    assert.deepEqual(
      [
        await stat("Total Equipment").textContent(),
        await stat("Operational").textContent(),
        ((await stat("Total Value").textContent()) ?? "").replace(/^\D+/, ""),
        await stat("Maintenance Due").textContent(),
      ],
      ["3", "3", "3,000.50", "1"],
    );
    await main()
      .getByRole("region", { name: "Maintenance Alerts" })
      .getByText("1 equipment item needs maintenance soon")
      .waitFor();
  });

  it("stores a cleared model as empty text and deletes after confirmation", async () => {
    const { page } = session;
    await call("plugin:data|createEquipment", {
      farmId,
      equipment: { name: "Pump", type: "Irrigation", model: "P-200" },
    });
    await go("/equipment");
    await card("Pump").getByRole("button", { name: "Actions for Pump" }).click();
    await page.getByRole("menuitem", { name: "Edit Equipment" }).click();
    const dialog = page.getByRole("dialog", { name: "Edit Equipment" });
    assert.equal(await dialog.getByLabel("Model").inputValue(), "P-200");
    await dialog.getByLabel("Model").fill("");
    await dialog.getByRole("button", { name: "Save Changes" }).click();
    await toast("Equipment details updated").waitFor();
    const [pump] = await selectRows<{ model: string }>(
      call,
      "SELECT model FROM equipment WHERE name = 'Pump'",
    );
    assert.equal(pump.model, "");

    await card("Pump").getByRole("button", { name: "Actions for Pump" }).click();
    await page.getByRole("menuitem", { name: "Delete Equipment" }).click();
    const confirm = page.getByRole("alertdialog");
    await confirm.getByText('Delete the equipment "Pump"?').waitFor();
    await confirm.getByRole("button", { name: "Delete" }).click();
    await toast("Equipment deleted").waitFor();
    await card("Pump").waitFor({ state: "detached" });
  });

  it("draws a screenful of cards for a long register and finds any item", async () => {
    const { page } = session;
    const ITEMS = 120;
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    const yard = await call<{ id: string }>("plugin:data|createFarm", {
      userId: user.id,
      name: "Machine Yard",
    });
    // Newest first: Machine 120 leads and Machine 001 ends the list.
    await executeSql(
      call,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
       INSERT INTO equipment (id, farm_id, name, type, current_value, created_at, updated_at)
       SELECT 'm-' || i, $1, 'Machine ' || printf('%03d', i), 'Tractor', 100,
              printf('2026-01-01T00:%02d:%02d.000Z', i / 60, i % 60), '2026-01-01T00:00:00.000Z'
       FROM n`,
      [yard.id, ITEMS],
    );
    await page.evaluate((id) => localStorage.setItem("selected_farm_id", id), yard.id);
    await go("/equipment");
    await card("Machine 120").waitFor();
    assert.equal(await stat("Total Equipment").textContent(), String(ITEMS));
    const articles = () => main().getByRole("article").count();
    const first = await articles();
    assert.ok(first > 0 && first <= 40, `${first} of ${ITEMS} equipment cards in the page`);

    const last = card("Machine 001");
    for (let attempt = 0; attempt < 40 && !(await last.isVisible()); attempt += 1) {
      await main().evaluate((element) => {
        element.scrollTop = element.scrollHeight;
      });
      await page.waitForTimeout(100);
    }
    await last.waitFor();
    const atEnd = await articles();
    assert.ok(atEnd <= 40, `${atEnd} equipment cards in the page at the end`);

    await main().getByLabel("Search equipment").fill("machine 07");
    await page.waitForFunction(
      () => document.querySelectorAll("main [role=article]").length === 10,
    );
    assert.match((await stat("Total Value").textContent()) ?? "", /1,000\.00$/);
  });
});
