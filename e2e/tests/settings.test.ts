import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, register, signIn, signOut } from "../support/flows.ts";
import { executeSql, hostCall, selectRows, type HostCall } from "../support/host.ts";

const account = { fullName: "Efua Owusu", email: "efua@example.com", password: "plover-secret-1" };
const newPassword = "Harvest#2026";

describe("user settings", () => {
  let session: Session;
  let call: HostCall;
  let userId: string;

  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const profile = async () =>
    (await selectRows(call, "SELECT * FROM profiles WHERE user_id = $1", [userId]))[0];
  const openSettings = async () => {
    await session.page.goto(origin(session.app.url) + "/settings");
    await session.page.getByRole("heading", { name: "Settings", exact: true }).waitFor();
  };

  before(async () => {
    session = await startSession("settings", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, account);
    await session.page.waitForURL("**/dashboard");
    userId = (await call<{ id: string }>("plugin:data|getCurrentUser")).id;
  });
  after(async () => {
    await session?.close();
  });

  it("creates the profile with the account's name and the defaults on the first visit", async () => {
    const { page } = session;
    assert.equal(await profile(), undefined);
    await openSettings();
    await page.waitForFunction(
      () => (document.querySelector("input[autocomplete=name]") as HTMLInputElement)?.value !== "",
    );
    assert.equal(await page.getByLabel("Full Name").inputValue(), account.fullName);
    assert.equal(await page.getByLabel("Email Address").inputValue(), account.email);
    const row = await profile();
    assert.ok(row.id && row.user_id === userId && row.created_at && row.updated_at);
    const defaults = {
      full_name: account.fullName,
      language_pref: "en",
      timezone: "UTC",
      theme: "system",
      email_notifications: 1,
      push_notifications: 1,
      task_reminders: 1,
      maintenance_alerts: 1,
      low_stock_alerts: 1,
      expense_alerts: 0,
      share_usage_data: 0,
      analytics: 0,
      crash_reports: 0,
      auto_save_interval: 5,
      cache_size: 100,
      interface_density: "comfortable",
      font_size: "medium",
    };
    assert.deepEqual(
      Object.fromEntries(Object.keys(defaults).map((key) => [key, row[key]])),
      defaults,
    );
  });

  it("saves every preference and writes back the loaded values it has no control for", async () => {
    const { page } = session;
    await executeSql(
      call,
      "UPDATE profiles SET theme = 'dark', auto_save_interval = 9, cache_size = 250 WHERE user_id = $1",
      [userId],
    );
    await openSettings();
    await page.getByLabel("Full Name").fill("Efua A. Owusu");
    await page.getByLabel("Timezone").click();
    await page.getByRole("option", { name: "Pacific Time" }).click();
    await page.getByRole("tab", { name: "Notifications" }).click();
    await page.getByRole("switch", { name: "Expense Alerts" }).click();
    await page.getByRole("switch", { name: "Email Notifications" }).click();
    await page.getByRole("tab", { name: "Appearance" }).click();
    await page.getByLabel("Font Size").click();
    await page.getByRole("option", { name: "Large" }).click();
    await page.getByRole("tab", { name: "Data & Privacy" }).click();
    // Nothing is sent anywhere, so no switch offers to.
    await page
      .getByText("Everything you enter stays on this computer.", { exact: false })
      .waitFor();
    assert.equal(
      await page.getByRole("switch", { name: /Analytics|Crash Reports|Usage/ }).count(),
      0,
    );
    // Changed elsewhere after the screen loaded: the screen writes back what it loaded.
    await executeSql(
      call,
      "UPDATE profiles SET theme = 'light', auto_save_interval = 1, cache_size = 1 WHERE user_id = $1",
      [userId],
    );
    await page.getByRole("button", { name: "Save Changes" }).click();
    await toast("Settings saved successfully!").waitFor();

    const row = await profile();
    assert.deepEqual(
      [row.full_name, row.timezone, row.expense_alerts, row.email_notifications, row.font_size],
      ["Efua A. Owusu", "America/Los_Angeles", 1, 0, "large"],
    );
    assert.deepEqual([row.share_usage_data, row.analytics, row.crash_reports], [0, 0, 0]);
    assert.deepEqual([row.theme, row.auto_save_interval, row.cache_size], ["dark", 9, 250]);
    await page.getByRole("button", { name: "User menu" }).getByText("EO").waitFor();
  });

  it("changes the password only with the current one and a new one meeting every rule", async () => {
    const { page } = session;
    await openSettings();
    await page.getByRole("tab", { name: "Security" }).click();
    const current = page.getByLabel("Current Password");
    const fill = async (now: string, next: string, confirmation = next) => {
      await current.fill(now);
      await page.getByLabel("New Password", { exact: true }).fill(next);
      await page.getByLabel("Confirm New Password").fill(confirmation);
      await page.getByRole("button", { name: "Change Password" }).click();
    };
    const refusal = (text: string) => page.getByRole("alert").filter({ hasText: text }).waitFor();

    await fill("", newPassword);
    await refusal("Please enter your current password");
    await fill(account.password, "harvest#2026");
    await refusal("Password must contain uppercase and lowercase letters");
    await fill(account.password, "Harvest#now");
    await refusal("Password must contain at least one number");
    await fill(account.password, newPassword, "Harvest#2025");
    await refusal("New passwords do not match");
    await fill("not-my-password", newPassword);
    await refusal("Current password is incorrect");

    assert.equal(await current.getAttribute("type"), "password");
    await page.getByRole("button", { name: "Show password" }).click();
    assert.equal(await current.getAttribute("type"), "text");
    assert.equal(await current.inputValue(), "not-my-password");
    await page.getByRole("button", { name: "Hide password" }).click();
    assert.equal(await current.getAttribute("type"), "password");

    await fill(account.password, newPassword);
    await toast("Password changed successfully!").waitFor();
    assert.equal(await current.inputValue(), "");

    await signOut(page);
    await signIn(page, account.email, account.password);
    await page.getByRole("alert").filter({ hasText: "Invalid email or password" }).waitFor();
    await signIn(page, account.email, newPassword);
    await page.waitForURL("**/dashboard");
  });

  it("tries to delete the account for two seconds, then reports failure and keeps it", async () => {
    const { page } = session;
    await openSettings();
    await page.getByRole("tab", { name: "Advanced" }).click();
    await page.getByText("Ploverly Farm Management", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Delete Account" }).click();
    const dialog = page.getByRole("dialog", { name: "Delete Account" });
    const confirm = dialog.getByRole("button", { name: "Delete Account" });
    assert.ok(await confirm.isDisabled(), "disabled until a password is typed");
    await dialog.getByLabel("Password").fill("anything");
    const started = Date.now();
    await confirm.click();
    await dialog.getByRole("button", { name: "Deleting..." }).waitFor();
    await toast("Failed to delete account").waitFor();
    assert.ok(Date.now() - started >= 1900, "the attempt lasts two seconds");
    await toast(
      "Account deletion is currently unavailable. Please contact support for assistance.",
    ).waitFor();
    await dialog.waitFor({ state: "hidden" });

    const rows = await selectRows(call, "SELECT id FROM users WHERE id = $1", [userId]);
    assert.equal(rows.length, 1);
    await page.getByRole("button", { name: "Delete Account" }).click();
    assert.equal(await dialog.getByLabel("Password").inputValue(), "", "the field was emptied");
  });
});
