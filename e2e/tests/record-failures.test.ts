// Failures say so: a list whose read fails shows the reason and "Try again" instead of an empty
// farm, and saving an edit of a record deleted meanwhile says the save failed.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { createFarm, origin, register } from "../support/flows.ts";
import { hostCall, selectRows, type HostCall } from "../support/host.ts";

const account = { fullName: "Efua Ansah", email: "efua@example.com", password: "plover-secret-1" };

describe("record failures", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const main = () => session.page.getByRole("main");
  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });

  before(async () => {
    session = await startSession("record-failures", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, account);
    await session.page.waitForURL("**/dashboard");
    await createFarm(session.page, "River Farm");
    await toast("Farm created successfully!").waitFor();
    farmId = (await selectRows<{ id: string }>(call, "SELECT id FROM farms"))[0].id;
  });
  after(async () => {
    await session?.close();
  });

  it("shows the read's failure with Try again on each list screen", async () => {
    const { page } = session;
    const screens = [
      {
        path: "/workers",
        operation: "getWorkersByFarm",
        title: "Failed to load workers",
        empty: "No workers yet",
      },
      {
        path: "/tasks",
        operation: "listTasksPage",
        title: "Failed to load tasks",
        empty: "No tasks yet",
      },
      {
        path: "/equipment",
        operation: "getEquipmentByFarm",
        title: "Failed to load equipment",
        empty: "No equipment yet",
      },
      {
        path: "/expenses",
        operation: "listExpensesPage",
        title: "Failed to load expenses",
        empty: "No expenses yet",
      },
    ];
    for (const screen of screens) {
      let failing = true;
      const pattern = "**/ipc";
      const handler = async (route: import("playwright-core").Route) => {
        const body = route.request().postDataJSON() as { cmd?: string } | null;
        if (failing && body?.cmd === `plugin:data|${screen.operation}`) {
          await route.fulfill({
            status: 500,
            contentType: "application/json",
            body: JSON.stringify({ error: "database is locked" }),
          });
        } else {
          await route.continue();
        }
      };
      await page.route(pattern, handler);
      await go(screen.path);
      const alert = main().getByRole("alert").filter({ hasText: screen.title });
      await alert.waitFor();
      assert.match((await alert.textContent()) ?? "", /database is locked/, screen.path);
      assert.equal(await main().getByText(screen.empty).count(), 0, screen.path);

      failing = false;
      await alert.getByRole("button", { name: "Try again" }).click();
      await main().getByText(screen.empty).waitFor();
      assert.equal(await main().getByRole("alert").filter({ hasText: screen.title }).count(), 0);
      await page.unroute(pattern, handler);
    }
  });

  it("says the save failed when the edited record was deleted meanwhile", async () => {
    const { page } = session;
    const data = (operation: string, args: Record<string, unknown>) =>
      call<{ id: string }>(`plugin:data|${operation}`, args);

    const kinds = [
      {
        path: "/workers",
        name: "Yaw Darko",
        create: () =>
          data("createWorker", {
            farmId,
            name: "Yaw Darko",
            role: "Field Worker",
            status: "active",
            joinDate: "2026-01-05",
          }),
        remove: (id: string) => data("deleteWorker", { workerId: id }),
        edit: "Edit Worker",
        failure: "Failed to update worker",
        reason: "Worker not found",
      },
      {
        path: "/tasks",
        name: "Mend the gate",
        create: () => data("createTask", { farmId, task: { title: "Mend the gate" } }),
        remove: (id: string) => data("deleteTask", { taskId: id }),
        edit: "Edit Task",
        failure: "Failed to update task",
        reason: "Task not found",
      },
      {
        path: "/equipment",
        name: "Old Plough",
        create: () =>
          data("createEquipment", { farmId, equipment: { name: "Old Plough", type: "Planter" } }),
        remove: (id: string) => data("deleteEquipment", { equipmentId: id }),
        edit: "Edit Equipment",
        failure: "Failed to update equipment",
        reason: "Equipment not found",
      },
      {
        path: "/expenses",
        name: "Fence wire",
        create: () =>
          data("createExpense", {
            farmId,
            expense: {
              description: "Fence wire",
              category: "Maintenance",
              amount: 25,
              date: new Date().toISOString().slice(0, 10),
            },
          }),
        remove: (id: string) => data("deleteExpense", { expenseId: id }),
        edit: "Edit Expense",
        failure: "Failed to update expense",
        reason: "Expense not found",
      },
    ];
    for (const kind of kinds) {
      const { id } = await kind.create();
      await go(kind.path);
      await main()
        .getByRole("button", { name: `Actions for ${kind.name}`, exact: true })
        .click();
      await page.getByRole("menuitem", { name: kind.edit }).click();
      const dialog = page.getByRole("dialog", { name: kind.edit });
      await dialog.waitFor();
      await kind.remove(id);
      await dialog.getByRole("button", { name: "Save Changes" }).click();
      const failed = toast(kind.failure);
      await failed.waitFor();
      assert.match((await failed.textContent()) ?? "", new RegExp(kind.reason), kind.path);
      const saved = session.page
        .locator("[data-sonner-toast]")
        .filter({ hasText: /updated successfully|details updated/ });
      assert.equal(await saved.count(), 0, kind.path);
      await page.keyboard.press("Escape");
    }
  });
});
