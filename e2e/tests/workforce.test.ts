import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { createFarm, origin, register } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";

const account = { fullName: "Ama Mensah", email: "ama@example.com", password: "plover-secret-1" };

const isoDay = (offsetDays: number) => {
  const day = new Date();
  day.setDate(day.getDate() + offsetDays);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
};
const todayUtc = () => new Date().toISOString().slice(0, 10);

describe("workforce", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const card = (name: string) => main().getByRole("article", { name, exact: true });
  const cardNames = () =>
    main()
      .getByRole("article")
      .evaluateAll((cards) => cards.map((c) => c.getAttribute("aria-label")));
  const choose = async (
    scope: ReturnType<Session["page"]["getByRole"]>,
    label: string,
    option: string,
  ) => {
    await scope.getByLabel(label, { exact: true }).click();
    await session.page.getByRole("option", { name: option, exact: true }).click();
  };
  const menu = async (name: string, item: string) => {
    await card(name)
      .getByRole("button", { name: `Actions for ${name}` })
      .click();
    await session.page.getByRole("menuitem", { name: item }).click();
  };
  const taskRow = async (title: string) =>
    (
      await selectRows<Record<string, unknown>>(call, "SELECT * FROM tasks WHERE title = $1", [
        title,
      ])
    )[0];

  before(async () => {
    session = await startSession("workforce", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, account);
    await session.page.waitForURL("**/dashboard");
    await createFarm(session.page, "North Field");
    await toast("Farm created successfully!").waitFor();
    farmId = (await selectRows<{ id: string }>(call, "SELECT id FROM farms"))[0].id;
  });
  after(async () => {
    await session?.close();
  });

  it("adds workers, finds them by role or e-mail and refuses a blank name or join date", async () => {
    const { page } = session;
    await go("/workers");
    await main().getByText("No workers yet").waitFor();

    const add = async (name: string, email: string, role?: string) => {
      await main().getByRole("button", { name: "Add Worker" }).click();
      const dialog = page.getByRole("dialog", { name: "Add Worker" });
      await dialog.getByLabel("Full Name *").fill(name);
      await dialog.getByLabel("Email").fill(email);
      if (role) await choose(dialog, "Role *", role);
      await dialog.getByRole("button", { name: "Add Worker" }).click();
      return dialog;
    };
    await (
      await add("Kofi Boateng", "kofi.b@example.com", "Farm Manager")
    ).waitFor({ state: "hidden" });
    await toast("Worker added successfully").waitFor();
    await (await add("Esi Owusu", "esi@fields.example")).waitFor({ state: "hidden" });
    await card("Esi Owusu").waitFor();
    assert.deepEqual(await cardNames(), ["Esi Owusu", "Kofi Boateng"]);
    assert.equal(await card("Kofi Boateng").getByText("KB", { exact: true }).count(), 1);
    assert.equal(
      await main().getByRole("group", { name: "Managers" }).getByText("1", { exact: true }).count(),
      1,
    );
    assert.equal(
      await main().getByRole("group", { name: "New This Month" }).getByText("2").count(),
      1,
    );

    const search = main().getByLabel("Search workers");
    await search.fill("manager");
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 1);
    assert.deepEqual(await cardNames(), ["Kofi Boateng"]);
    assert.equal(await main().getByTestId("worker-count").textContent(), "1 worker");
    await search.fill("FIELDS.EX");
    await card("Esi Owusu").waitFor();
    assert.deepEqual(await cardNames(), ["Esi Owusu"]);
    await search.fill("nobody");
    await main().getByText("No workers found").waitFor();
    await search.fill("");

    // Spaces pass the field's own required check and are refused by the form.
    await main().getByRole("button", { name: "Add Worker" }).click();
    const dialog = page.getByRole("dialog", { name: "Add Worker" });
    await dialog.getByLabel("Full Name *").fill("   ");
    await dialog.getByRole("button", { name: "Add Worker" }).click();
    await dialog.getByText("Name is required").waitFor();
    await dialog.getByLabel("Full Name *").fill("Abena");
    await dialog.getByRole("button", { name: /^Calendar, / }).click();
    await page.getByRole("button", { name: "Clear" }).click();
    assert.equal(await dialog.getByLabel("Join Date *").inputValue(), "");
    await dialog.getByRole("button", { name: "Add Worker" }).click();
    await dialog.getByText("Join date is required").waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    const rows = await selectRows<{ name: string; email: string | null; phone: string | null }>(
      call,
      "SELECT name, email, phone FROM workers ORDER BY name",
    );
    assert.deepEqual(rows, [
      { name: "Esi Owusu", email: "esi@fields.example", phone: null },
      { name: "Kofi Boateng", email: "kofi.b@example.com", phone: null },
    ]);
  });

  it("creates an assigned task, starts it and marks it complete", async () => {
    const { page } = session;
    await go("/tasks");
    await main().getByText("No tasks yet").waitFor();
    await main().getByRole("button", { name: "Add Task" }).click();
    const dialog = page.getByRole("dialog", { name: "Add Task" });
    await dialog.getByLabel("Title *").fill("Spray beans");
    await choose(dialog, "Assigned To", "Kofi Boateng");
    await dialog.getByLabel("Due Date").fill(isoDay(3));
    await dialog.getByLabel("Estimated Hours").fill("1.5");
    await dialog.getByRole("button", { name: "Create Task" }).click();
    await toast("Task created successfully").waitFor();
    await card("Spray beans").getByText("Kofi Boateng").waitFor();
    await card("Spray beans").getByText("1.5h estimated").waitFor();
    assert.deepEqual(
      [(await taskRow("Spray beans")).assigned_to, (await taskRow("Spray beans")).estimated_hours],
      ["Kofi Boateng", 1.5],
    );

    await menu("Spray beans", "Start Task");
    await toast("Task status updated to in progress").waitFor();
    await card("Spray beans").getByText("in progress", { exact: true }).waitFor();
    await card("Spray beans").getByRole("button", { name: "Actions for Spray beans" }).click();
    assert.equal(await page.getByRole("menuitem", { name: "Start Task" }).count(), 0);
    await page.getByRole("menuitem", { name: "Mark Complete" }).click();
    await toast("Task status updated to completed").waitFor();
    await card("Spray beans").getByText("completed", { exact: true }).waitFor();
    assert.equal((await taskRow("Spray beans")).status, "completed");
  });

  it("lists a pending task due yesterday or today under Overdue, not Pending", async () => {
    const { page } = session;
    await call("plugin:data|createTask", {
      farmId,
      task: { title: "Fix pump", due_date: isoDay(-1) },
    });
    await call("plugin:data|createTask", {
      farmId,
      task: { title: "Check traps", due_date: isoDay(0) },
    });
    await call("plugin:data|createTask", {
      farmId,
      task: { title: "Order seed", due_date: isoDay(5) },
    });
    await go("/tasks");
    await card("Fix pump").getByText("(Overdue)").waitFor();
    await card("Check traps").getByText("(Overdue)").waitFor();
    assert.equal(await card("Order seed").getByText("(Overdue)").count(), 0);
    assert.equal(await card("Fix pump").getByText("overdue", { exact: true }).count(), 1);
    assert.equal(
      await main().getByRole("group", { name: "Overdue" }).getByText("2", { exact: true }).count(),
      1,
    );

    const filter = async (option: string) => {
      await main().getByRole("combobox", { name: "Status" }).click();
      await page.getByRole("option", { name: option, exact: true }).click();
    };
    await filter("Overdue");
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 2);
    assert.deepEqual((await cardNames()).sort(), ["Check traps", "Fix pump"]);
    await filter("Pending");
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 1);
    assert.deepEqual(await cardNames(), ["Order seed"]);
    await filter("All Status");
  });

  it("saves today's date for a task edited without a due date", async () => {
    const { page } = session;
    await call("plugin:data|createTask", { farmId, task: { title: "Tidy shed" } });
    await go("/tasks");
    await menu("Tidy shed", "Edit Task");
    const dialog = page.getByRole("dialog", { name: "Edit Task" });
    assert.equal(await dialog.getByLabel("Due Date").inputValue(), todayUtc());
    await dialog.getByRole("button", { name: "Save Changes" }).click();
    await toast("Task updated successfully").waitFor();
    assert.equal((await taskRow("Tidy shed")).due_date, todayUtc());
  });

  it("keeps the old name on tasks after the worker is renamed", async () => {
    const { page } = session;
    await go("/workers");
    await menu("Kofi Boateng", "Edit Worker");
    const dialog = page.getByRole("dialog", { name: "Edit Worker" });
    await dialog.getByLabel("Full Name *").fill("Kofi Mensah");
    await dialog.getByRole("button", { name: "Save Changes" }).click();
    await toast("Worker updated successfully").waitFor();
    await card("Kofi Mensah").waitFor();

    await go("/tasks");
    await main().getByLabel("Search tasks").fill("boateng");
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 1);
    assert.deepEqual(await cardNames(), ["Spray beans"]);

    // The stale name stays chosen in the edit dialog and is written back unchanged.
    await menu("Spray beans", "Edit Task");
    const edit = page.getByRole("dialog", { name: "Edit Task" });
    assert.equal(await edit.getByLabel("Assigned To").textContent(), "Kofi Boateng");
    await edit.getByLabel("Assigned To").click();
    await page.getByRole("option", { name: "Kofi Mensah" }).waitFor();
    await page.keyboard.press("Escape");
    await edit.getByRole("button", { name: "Save Changes" }).click();
    await toast("Task updated successfully").waitFor();
    assert.equal((await taskRow("Spray beans")).assigned_to, "Kofi Boateng");
  });

  it("reads a long task list a page at a time and keeps a screenful of cards", async () => {
    const { page } = session;
    const TASKS = 450;
    const user = await call<{ id: string }>("plugin:data|getCurrentUser");
    const bigFarm = await call<{ id: string }>("plugin:data|createFarm", {
      userId: user.id,
      name: "Big Farm",
    });
    // Job n is due n - 50 days from today, so the first fifty are due by today; every tenth is
    // completed and every seventh in progress.
    const status = (n: number) =>
      n % 10 === 0 ? "completed" : n % 7 === 0 ? "in_progress" : "pending";
    await executeSql(
      call,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $3)
       INSERT INTO tasks (id, farm_id, title, status, priority, due_date, created_date,
                          estimated_hours, created_at, updated_at)
       SELECT 'big-' || i, $1, 'Job ' || printf('%03d', i),
              CASE WHEN i % 10 = 0 THEN 'completed' WHEN i % 7 = 0 THEN 'in_progress'
                   ELSE 'pending' END,
              'medium', date($2, (i - 50) || ' days'), $2, 0, $2, $2
       FROM n`,
      [bigFarm.id, isoDay(0), TASKS],
    );
    const jobs = Array.from({ length: TASKS }, (_, index) => index + 1);
    const count = (test: (n: number) => boolean) => String(jobs.filter(test).length);
    await page.evaluate((id) => localStorage.setItem("selected_farm_id", id), bigFarm.id);
    await go("/tasks");

    const articles = () => main().getByRole("article").count();
    await card("Job 001").waitFor({ timeout: 30_000 });
    const stat = (title: string) =>
      main().getByRole("group", { name: title }).locator("[data-slot=stat-value]");
    assert.equal(await stat("Total Tasks").textContent(), String(TASKS));
    assert.equal(
      await stat("Completed").textContent(),
      count((n) => status(n) === "completed"),
    );
    assert.equal(
      await stat("In Progress").textContent(),
      count((n) => status(n) === "in_progress"),
    );
    assert.equal(
      await stat("Overdue").textContent(),
      count((n) => n <= 50 && status(n) !== "completed"),
    );
    const first = await articles();
    assert.ok(first > 0 && first <= 40, `${first} of ${TASKS} task cards in the page`);

    // The host searches the whole list, not only the rows read so far.
    const search = main().getByLabel("Search tasks");
    await search.fill("job 44");
    await card("Job 449").waitFor();
    await page.waitForFunction(
      () => document.querySelectorAll("main [role=article]").length === 10,
    );
    assert.equal(await stat("Total Tasks").textContent(), String(TASKS));
    await search.fill("");
    await card("Job 001").waitFor();

    // Scrolling reads the later pages down to the last task, still a screenful at a time.
    const last = card("Job 450");
    for (let attempt = 0; attempt < 60 && !(await last.isVisible()); attempt += 1) {
      await main().evaluate((element) => {
        element.scrollTop = element.scrollHeight;
      });
      await page.waitForTimeout(100);
    }
    await last.waitFor();
    const atEnd = await articles();
    assert.ok(atEnd <= 40, `${atEnd} task cards in the page at the end`);
    assert.equal(await card("Job 001").count(), 0);

    // Changing a task reloads the rows read so far and the figures.
    await menu("Job 449", "Mark Complete");
    await toast("Task status updated to completed").waitFor();
    await card("Job 449").getByText("completed", { exact: true }).waitFor();
    assert.equal(
      await stat("Completed").textContent(),
      String(Number(count((n) => status(n) === "completed")) + 1),
    );
  });

  it("draws a screenful of worker cards for a large team", async () => {
    const { page } = session;
    const WORKERS = 60;
    const [bigFarm] = await selectRows<{ id: string }>(
      call,
      "SELECT id FROM farms WHERE name = 'Big Farm'",
    );
    // Newest first: Hand 60 leads and Hand 01 ends the list.
    await executeSql(
      call,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
       INSERT INTO workers (id, farm_id, name, role, status, join_date, created_at, updated_at)
       SELECT 'w-' || i, $1, 'Hand ' || printf('%02d', i), 'Field Worker', 'active',
              '2025-01-01', printf('2026-01-01T00:00:%02d.000Z', i), '2026-01-01T00:00:00.000Z'
       FROM n`,
      [bigFarm.id, WORKERS],
    );
    await go("/workers");
    await card("Hand 60").waitFor();
    assert.equal(await main().getByTestId("worker-count").textContent(), `${WORKERS} workers`);
    const first = await main().getByRole("article").count();
    assert.ok(first > 0 && first < 40, `${first} of ${WORKERS} worker cards in the page`);
    const last = card("Hand 01");
    for (let attempt = 0; attempt < 40 && !(await last.isVisible()); attempt += 1) {
      await main().evaluate((element) => {
        element.scrollTop = element.scrollHeight;
      });
      await page.waitForTimeout(100);
    }
    await last.waitFor();
    await main().getByLabel("Search workers").fill("hand 0");
    await page.waitForFunction(() => document.querySelectorAll("main [role=article]").length === 9);
  });
});
