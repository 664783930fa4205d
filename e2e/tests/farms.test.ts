import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { createFarm, register } from "../support/flows.ts";

describe("farms in the layout", () => {
  let session: Session;
  before(async () => {
    session = await startSession("farms");
    await session.page.goto(session.app.url);
    await register(session.page, {
      fullName: "Kofi Boateng",
      email: "kofi@example.com",
      password: "plover-secret-1",
    });
    await session.page.waitForURL("**/dashboard");
  });
  after(async () => {
    await session?.close();
  });

  const switcher = () => session.page.getByRole("combobox", { name: "Current farm" });
  const navLink = (name: string) =>
    session.page.getByRole("complementary").getByRole("link", { name, exact: true });
  const navTitles = async () =>
    (await session.page.getByRole("complementary").getByRole("link").allTextContents()).map((t) =>
      t.trim(),
    );

  it("starts with no farm, an Add Farm button and neither Crops nor Livestock", async () => {
    await switcher().getByText("No farms available").waitFor();
    assert.ok(await switcher().isDisabled());
    const titles = await navTitles();
    assert.ok(titles.includes("Sales") && titles.includes("Settings"));
    assert.ok(!titles.includes("Crops") && !titles.includes("Livestock"));
  });

  it("creates a crop farm from the sidebar and selects it", async () => {
    const { page } = session;
    const dialog = await createFarm(page, "  North Field  ");
    await page.getByText("Farm created successfully!").waitFor();
    await page.getByText("North Field has been created.").waitFor();
    await dialog.waitFor({ state: "hidden" });
    await switcher().getByText("North Field").waitFor();
    await page.getByRole("banner").getByText("OWNER").waitFor();
    await navLink("Crops").waitFor();
    assert.equal(await navLink("Livestock").count(), 0);
    const stored = await page.evaluate(() => localStorage.getItem("selected_farm_id"));
    assert.match(
      stored ?? "",
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
  });

  it("refuses a second farm with the same name with a toast and the dialog's message", async () => {
    const { page } = session;
    const dialog = await createFarm(page, "North Field");
    await page.getByText("Farm name already exists").waitFor();
    await page
      .getByText('A farm named "North Field" already exists. Please choose a different name.')
      .waitFor();
    await dialog
      .getByRole("alert")
      .filter({
        hasText: 'You already have a farm named "North Field". Farm names must be unique.',
      })
      .waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "hidden" });
  });

  it("creates one farm for a double click and shows Livestock for a livestock farm", async () => {
    const { page } = session;
    await page.getByRole("button", { name: "Add Farm" }).click();
    const dialog = page.getByRole("dialog", { name: "Create New Farm" });
    await dialog.getByLabel("Farm Name *").fill("Hill Pasture");
    await dialog.getByLabel("Farm Type *").click();
    await page.getByRole("option", { name: "Livestock Farm" }).click();
    await dialog.getByRole("button", { name: "Create Farm" }).dblclick();
    await dialog.waitFor({ state: "hidden" });
    await switcher().getByText("Hill Pasture").waitFor();
    await navLink("Livestock").waitFor();
    assert.equal(await navLink("Crops").count(), 0);

    await switcher().click();
    const options = page.getByRole("option");
    assert.deepEqual(
      (await options.allTextContents()).map((text) => text.trim()),
      ["Hill Pasture", "North Field"],
    );
    await options.filter({ hasText: "North Field" }).click();
    await navLink("Crops").waitFor();
    assert.equal(await navLink("Livestock").count(), 0);
  });

  it("reminds once a day about the new alerts of a farm when it is selected", async () => {
    const { page } = session;
    await page.evaluate(async () => {
      const call = async (cmd: string, args: Record<string, unknown> = {}) => {
        const response = await fetch("/ipc", {
          method: "POST",
          headers: {
            "Content-Type": "application/json",
            "X-Ploverly-Token": localStorage.getItem("ploverly-session") ?? "",
          },
          body: JSON.stringify({ cmd: `plugin:data|${cmd}`, args }),
        });
        return ((await response.json()) as { result: unknown }).result;
      };
      const day = (offset: number) => {
        const date = new Date();
        date.setDate(date.getDate() + offset);
        const pad = (value: number) => String(value).padStart(2, "0");
        return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
      };
      const user = (await call("getCurrentUser")) as { id: string };
      const farms = (await call("getFarmsForUser", { userId: user.id })) as {
        id: string;
        name: string;
      }[];
      const farmId = farms.find((farm) => farm.name === "Hill Pasture")!.id;
      for (const task of [
        { title: "Mend fence", due_date: day(-1) },
        { title: "Move herd", due_date: day(0) },
        { title: "Order feed", due_date: day(-3), status: "completed" },
      ]) {
        await call("createTask", { farmId, task });
      }

      // Keep the host's notification object, but note what the page asks it to show.
      const seen: { title: string; body?: string }[] = [];
      (window as unknown as { __notes: typeof seen }).__notes = seen;
      const Host = window.Notification;
      class Noting extends Host {
        constructor(title: string, options?: NotificationOptions) {
          super(title, options);
          seen.push({ title, body: options?.body });
        }
      }
      Object.defineProperty(window, "Notification", { value: Noting, configurable: true });
    });

    await switcher().click();
    await page.getByRole("option").filter({ hasText: "Hill Pasture" }).click();
    await page.waitForFunction(() => (window as unknown as { __notes: [] }).__notes.length > 0);
    assert.deepEqual(await page.evaluate(() => (window as unknown as { __notes: [] }).__notes), [
      {
        title: "Ploverly Farm Management: Hill Pasture",
        body: "New today: 1 overdue task, 1 task due today.",
      },
    ]);

    await switcher().click();
    await page.getByRole("option").filter({ hasText: "North Field" }).click();
    await navLink("Crops").waitFor();
  });

  it("keeps the chosen farm across a reload and opens its settings from the gear", async () => {
    const { page } = session;
    await page.reload();
    await switcher().getByText("North Field").waitFor();
    const id = await page.evaluate(() => localStorage.getItem("selected_farm_id"));
    await page.getByRole("button", { name: "Farm settings" }).click();
    await page.waitForURL(`**/farms/${id}/settings`);
  });

  it("collapses the sidebar with Ctrl+B and expands it again", async () => {
    const { page } = session;
    const sidebar = page.locator("aside[data-slot=sidebar]");
    await page.keyboard.press("Control+b");
    await page.waitForFunction(
      () => document.querySelector("aside")?.dataset.state === "collapsed",
    );
    await page.keyboard.press("Control+b");
    assert.equal(await sidebar.getAttribute("data-state"), "expanded");
  });

  it("turns the sidebar into a slide-over below 1024 pixels", async () => {
    const { page } = session;
    const banner = page.getByRole("banner");
    // From 768 pixels the header still names the farm beside the menu button.
    await page.setViewportSize({ width: 1023, height: 600 });
    await page.locator("aside").waitFor({ state: "detached" });
    await banner.getByText("North Field").waitFor();
    await page.setViewportSize({ width: 767, height: 600 });
    await page.locator("aside").waitFor({ state: "detached" });
    assert.equal(await banner.getByText("North Field").count(), 0);
    const trigger = banner.getByRole("button").first();
    assert.equal(await trigger.getAttribute("aria-label"), "Toggle sidebar");

    await trigger.click();
    const panel = page.getByRole("dialog", { name: "Sidebar" });
    await panel.getByRole("combobox", { name: "Current farm" }).getByText("North Field").waitFor();
    await panel.getByRole("link", { name: "Tasks", exact: true }).click();
    await page.waitForURL("**/tasks");
    await panel.waitFor({ state: "hidden" });

    await page.keyboard.press("Control+b");
    await panel.waitFor();
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "hidden" });

    await page.setViewportSize({ width: 1024, height: 600 });
    await page.locator("aside").waitFor();
    await banner.getByText("North Field").waitFor();
    assert.equal(await page.getByRole("button", { name: "Toggle sidebar" }).count(), 0);
  });
});
