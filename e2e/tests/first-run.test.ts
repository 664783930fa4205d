// A new person's first minutes: the recovery code shown at sign-up and the way back in with it,
// the request to replace a password set before today's rules, the invitation to create a first
// farm, and the crops stage filter reaching a seedling.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startSession, type Session } from "../support/app.ts";
import { origin, passRecoveryCode, register, signIn, signOut } from "../support/flows.ts";
import { executeSql, hostCall, type HostCall } from "../support/host.ts";

const owner = {
  fullName: "Akosua Frimpong",
  email: "akosua@example.com",
  password: "cocoa-pods-7",
};
const CODE = /^([0-9A-HJKMNP-TV-Z]{4}-){3}[0-9A-HJKMNP-TV-Z]{4}$/;

describe("first run", () => {
  let session: Session;
  let call: HostCall;
  let firstCode: string;

  const main = () => session.page.getByRole("main");
  const alert = (text: string) => session.page.getByRole("alert").filter({ hasText: text });

  before(async () => {
    session = await startSession("first-run", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await session.page.waitForURL("**/login");
  });
  after(async () => {
    await session?.close();
  });

  it("shows the recovery code once at sign-up, then invites creating the first farm", async () => {
    const { page } = session;
    const code = await register(page, owner);
    assert.match(code ?? "", CODE);
    firstCode = code!;
    await page.waitForURL("**/dashboard");
    await main().getByText("No Farms Available").waitFor();
    await main().getByText("Create your first farm", { exact: false }).waitFor();
    assert.equal(await page.getByText("Contact your farm owner", { exact: false }).count(), 0);
    await main().getByRole("button", { name: "Create New Farm" }).click();
    await page.getByRole("dialog", { name: "Create New Farm" }).waitFor();
    await page.keyboard.press("Escape");

    // Only its hash is kept, and a reload does not show it again.
    const [row] = await call<{ recovery_code_hash: string }[]>("plugin:sql|select", {
      db: "sqlite:acrewise.db",
      query: "SELECT recovery_code_hash FROM users WHERE email = $1",
      values: [owner.email],
    });
    assert.match(row.recovery_code_hash, /^\$argon2id\$/);
    await page.reload();
    await main().getByText("No Farms Available").waitFor();
    assert.equal(await page.getByLabel("Recovery code").count(), 0);
  });

  it("sets a new password with the code once; the next sign-in shows a new code", async () => {
    const { page } = session;
    await signOut(page);
    await page.getByRole("button", { name: "Forgot password?" }).click();
    const recover = async (code: string, password: string) => {
      await page.getByLabel("Email").fill(owner.email);
      await page.getByLabel("Recovery Code").fill(code);
      await page.getByLabel("New Password", { exact: true }).fill(password);
      await page.getByLabel("Confirm New Password").fill(password);
      await page.getByRole("button", { name: "Set New Password" }).click();
    };
    await recover(firstCode, "short");
    await alert("Password must be at least 8 characters long").waitFor();
    await recover(firstCode.toLowerCase(), "shea-butter-9");
    await page.getByText("Your new password is set.", { exact: false }).waitFor();

    // Spent: the same code does not set another.
    await page.getByRole("button", { name: "Forgot password?" }).click();
    await recover(firstCode, "another-one-10");
    await alert("Email or recovery code is incorrect").waitFor();
    await page.getByRole("button", { name: "Back to sign in" }).click();

    await signIn(page, owner.email, owner.password);
    await alert("Invalid email or password").waitFor();
    await signIn(page, owner.email, "shea-butter-9");
    const next = await passRecoveryCode(page);
    assert.match(next ?? "", CODE);
    assert.notEqual(next, firstCode);
    await page.waitForURL("**/dashboard");
    await main().getByRole("heading", { name: "Dashboard" }).waitFor();
  });

  it("asks an account with a password set before today's rules to change it", async () => {
    const { page } = session;
    await signOut(page);
    // An account from an earlier version: an unsalted digest of a 5-character password.
    const digest = await call<string>("plugin:data|hashPassword", { password: "abc12" });
    await executeSql(
      call,
      "INSERT INTO users (id, email, full_name, language_pref, password_hash, created_at, " +
        "updated_at) VALUES ('old-user', 'old@example.com', 'Old Kofi', 'en', $1, " +
        "'2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
      [digest],
    );
    await signIn(page, "old@example.com", "abc12");
    // No code yet for this account: it is shown first, then the password change.
    assert.match((await passRecoveryCode(page)) ?? "", CODE);
    await page.getByRole("heading", { name: "Change your password" }).waitFor();
    await page.getByLabel("Current Password").fill("abc12");
    await page.getByLabel("New Password", { exact: true }).fill("Groundnut#2026");
    await page.getByLabel("Confirm New Password").fill("Groundnut#2026");
    await page.getByRole("button", { name: "Change Password" }).click();
    await main().getByRole("heading", { name: "Dashboard" }).waitFor();
    await page.reload();
    await main().getByRole("heading", { name: "Dashboard" }).waitFor();
    assert.equal(await page.getByRole("heading", { name: "Change your password" }).count(), 0);
  });

  it("filters the crops screen by the seedling stage", async () => {
    const { page } = session;
    const userId = (await call<{ id: string }>("plugin:data|getCurrentUser")).id;
    const farm = await call<{ id: string }>("plugin:data|createFarm", {
      userId,
      name: "Nursery Farm",
      farmType: "crop",
    });
    const cropType = await call("plugin:data|createCropType", {
      farmId: farm.id,
      form: { name: "Cocoa", variety: "Amelonado", yield_unit: "kg", area_unit: "acres" },
    });
    const cycles: Record<string, unknown> = {};
    for (const name of ["Seed beds", "Old grove"]) {
      cycles[name] = await call("plugin:data|startCropCycle", {
        cropType,
        farmId: farm.id,
        form: { cycle_name: name, planting_date: "2026-03-01", area_unit: "acres" },
      });
    }
    for (const [name, stage] of [
      ["Seed beds", "seedling"],
      ["Old grove", "mature"],
    ]) {
      await call("plugin:data|createCropRecord", {
        cycle: cycles[name],
        recordType: "growth",
        recordDate: "2026-03-10",
        data: { growth_stage: stage },
      });
    }
    await page.evaluate((id) => localStorage.setItem("selected_farm_id", id), farm.id);
    await page.goto(origin(session.app.url) + "/crops");
    const seedBeds = main().getByRole("group", { name: "Seed beds", exact: true });
    const oldGrove = main().getByRole("group", { name: "Old grove", exact: true });
    await seedBeds.waitFor();
    await oldGrove.waitFor();

    await main().getByRole("combobox", { name: "Stage" }).click();
    const offered = await page.getByRole("option").allTextContents();
    assert.deepEqual(offered, [
      "All Stages",
      "Planted",
      "Seedling",
      "Vegetative",
      "Flowering",
      "Fruiting",
      "Mature",
    ]);
    await page.getByRole("option", { name: "Seedling", exact: true }).click();
    await seedBeds.getByText("Stage: Seedling").waitFor();
    await oldGrove.waitFor({ state: "detached" });
  });
});
