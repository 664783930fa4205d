// A farm shared on one computer: the owner gives a viewer (an existing account) and a worker (a
// new one) their roles; each signs in and gets exactly what the role allows, on screen and on the
// call channel.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, passRecoveryCode, register, signIn, signOut } from "../support/flows.ts";
import { hostCall, type HostCall } from "../support/host.ts";

const owner = { fullName: "Ama Mensah", email: "ama@example.com", password: "Secret#123" };
const viewer = { fullName: "Efua Asante", email: "efua@example.com", password: "Books#2026" };
const worker = { fullName: "Kofi Boateng", email: "kofi@example.com", password: "First#Pass1" };
const refused = "Your role on this farm does not allow this";

interface Task {
  id: string;
  title: string;
  status: string;
}

describe("sharing a farm", () => {
  let session: Session;
  let call: HostCall;
  let farmId: string;
  let task: Task;

  const go = (path: string) => session.page.goto(origin(session.app.url) + path);
  const toast = (text: string) => session.page.locator("[data-sonner-toast]").getByText(text);

  before(async () => {
    session = await startSession("farm-people");
    call = hostCall(session.app.url);
    const { page } = session;
    await page.goto(session.app.url);
    // The viewer's account exists on this computer before it is given access.
    await register(page, viewer);
    await page.waitForURL("**/dashboard");
    await signOut(page);
    await register(page, owner);
    await page.waitForURL("**/dashboard");
    const ownerId = (await call<{ id: string }>("plugin:data|getCurrentUser")).id;
    farmId = (
      await call<{ id: string }>("plugin:data|createFarm", { userId: ownerId, name: "Family Farm" })
    ).id;
    task = await call<Task>("plugin:data|createTask", {
      farmId,
      task: { title: "Weed the yams", priority: "high" },
    });
  });
  after(async () => {
    await session?.close();
  });

  it("lets the owner add a viewer by e-mail and a worker as a new account", async () => {
    const { page } = session;
    await go(`/farms/${farmId}/settings`);
    await page.getByRole("tab", { name: "People" }).click();
    const people = page.getByRole("list", { name: "People with access" });
    await people.getByRole("listitem", { name: owner.fullName }).getByText("OWNER").waitFor();

    const form = page.getByRole("form", { name: "Add a person" });
    await form.getByLabel("Email").fill(viewer.email);
    await form.getByRole("button", { name: "Give access" }).click();
    await toast(`${viewer.fullName} now has access as VIEWER`).waitFor();
    await people.getByRole("listitem", { name: viewer.fullName }).waitFor();

    await form.getByRole("tab", { name: "New account" }).click();
    await form.getByLabel("Full Name").fill(worker.fullName);
    await form.getByLabel("Email").fill(worker.email);
    await form.getByLabel("First Password").fill(worker.password);
    await form.getByLabel("Role").click();
    await page.getByRole("option", { name: /^Worker/ }).click();
    await form.getByRole("button", { name: "Create account and give access" }).click();
    await toast(`${worker.fullName} now has access as WORKER`).waitFor();

    const listed = await call<{ email: string; permission_type: string }[]>(
      "plugin:data|listFarmPeople",
      { farmId },
    );
    assert.deepEqual(
      listed.map((person) => [person.email, person.permission_type]),
      [
        [owner.email, "OWNER"],
        [worker.email, "WORKER"],
        [viewer.email, "VIEWER"],
      ],
    );
    // The owner's last account cannot be taken off the farm.
    await assert.rejects(
      call("plugin:data|withdrawFarmAccess", {
        farmId,
        userId: (await call<{ id: string }>("plugin:data|getCurrentUser")).id,
      }),
      { message: /at least one owner/ },
    );
  });

  it("lets the worker complete a task but not open the farm settings", async () => {
    const { page } = session;
    await signOut(page);
    // Switching person: the accounts of this computer are offered by name.
    const recent = page.getByRole("region", { name: "Recent accounts" });
    await recent.getByRole("button", { name: owner.fullName }).waitFor();
    await signIn(page, worker.email, worker.password);
    await page.waitForURL("**/dashboard");
    // A new account's first sign-in: its recovery code, then a password of its own.
    await passRecoveryCode(page);
    await page.getByRole("heading", { name: "Change your password" }).waitFor();
    await page.getByLabel("Current Password").fill(worker.password);
    await page.getByLabel("New Password", { exact: true }).fill("Harvest#Own2026");
    await page.getByLabel("Confirm New Password").fill("Harvest#Own2026");
    await page.getByRole("button", { name: "Change Password" }).click();
    await page.getByText("Family Farm").first().waitFor();

    await go("/tasks");
    const card = page.getByRole("article", { name: task.title });
    await card.waitFor();
    assert.equal(await page.getByRole("button", { name: "Add Task" }).count(), 0);
    await card.getByRole("button", { name: `Actions for ${task.title}` }).click();
    assert.equal(await page.getByRole("menuitem", { name: "Edit Task" }).count(), 0);
    assert.equal(await page.getByRole("menuitem", { name: "Delete Task" }).count(), 0);
    await page.getByRole("menuitem", { name: "Mark Complete" }).click();
    await card.getByText("completed", { exact: true }).waitFor();

    // Beyond the status the host refuses a worker's edits of the task.
    await assert.rejects(
      call("plugin:data|updateTask", { taskId: task.id, changes: { title: "Renamed" } }),
      { message: refused },
    );

    await go(`/farms/${farmId}/settings`);
    await page.getByText("Access Denied").waitFor();
    await assert.rejects(call("plugin:data|listFarmPeople", { farmId }), { message: refused });
  });

  it("shows the viewer the figures without a write control, and refuses a forced write", async () => {
    const { page } = session;
    await signOut(page);
    const recent = page.getByRole("region", { name: "Recent accounts" });
    await recent.getByRole("button", { name: viewer.fullName }).click();
    assert.equal(await page.getByLabel("Email").inputValue(), viewer.email);
    await page.getByLabel("Password").fill(viewer.password);
    await page.getByRole("button", { name: "Sign In" }).click();
    await page.waitForURL("**/dashboard");

    await go("/tasks");
    const card = page.getByRole("article", { name: task.title });
    await card.getByText("completed", { exact: true }).waitFor();
    await page.getByRole("group", { name: "Completed" }).getByText("1").waitFor();
    assert.equal(await page.getByRole("button", { name: "Add Task" }).count(), 0);
    assert.equal(await card.getByRole("button", { name: /^Actions for/ }).count(), 0);
    // Who made each change is shown with the record.
    await card.getByText("Who changed it").click();
    await card.getByText(`Updated by ${worker.fullName}`).waitFor();
    await card.getByText(`Created by ${owner.fullName}`).waitFor();
    for (const [path, heading, control] of [
      ["/inventory", "Inventory", "Add Item"],
      ["/expenses", "Expenses", "Add Expense"],
      ["/equipment", "Equipment", "Add Equipment"],
      ["/workers", "Workers", "Add Worker"],
    ]) {
      await go(path);
      await page.getByRole("heading", { name: heading, exact: true }).waitFor();
      assert.equal(await page.getByRole("button", { name: control }).count(), 0, path);
    }

    await assert.rejects(call("plugin:data|createTask", { farmId, task: { title: "Sneaky" } }), {
      message: refused,
    });
    await assert.rejects(
      call("plugin:data|updateTask", { taskId: task.id, changes: { status: "pending" } }),
      { message: refused },
    );
    const tasks = await call<Task[]>("plugin:data|getTasksByFarm", { farmId });
    assert.deepEqual(
      tasks.map((row) => [row.title, row.status]),
      [[task.title, "completed"]],
    );
  });
});
