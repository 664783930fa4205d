import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { openBrowser, startApp, startSession, tempDir, type Session } from "../support/app.ts";
import { origin, register, signIn } from "../support/flows.ts";
import { hostCall, selectRows, type HostCall } from "../support/host.ts";

const account = {
  fullName: "Abena Mensah",
  email: "abena@example.com",
  password: "plover-secret-1",
};

const farmNames = async (call: HostCall) =>
  (await selectRows<{ name: string }>(call, "SELECT name FROM farms ORDER BY name")).map(
    (row) => row.name,
  );

describe("backups, export and import in Settings", () => {
  let session: Session;
  let call: HostCall;
  let userId: string;

  const toast = (text: string) =>
    session.page.locator("[data-sonner-toast]").filter({ hasText: text });
  const openDataTab = async () => {
    await session.page.goto(origin(session.app.url) + "/settings");
    await session.page.getByRole("tab", { name: "Data & Privacy" }).click();
  };

  before(async () => {
    session = await startSession("data-safety", { pageSql: true });
    call = hostCall(session.app.url);
    await session.page.goto(session.app.url);
    await register(session.page, account);
    await session.page.waitForURL("**/dashboard");
    userId = (await call<{ id: string }>("plugin:data|getCurrentUser")).id;
    await call("plugin:data|createFarm", { userId, name: "Kept Farm" });
  });
  after(async () => {
    await session?.close();
  });

  it("backs up on demand and lists the verified copy", async () => {
    const { page } = session;
    await openDataTab();
    const list = page.getByRole("list", { name: "Backups" });
    // The first automatic backup waits for a quiet moment, so there may be none yet.
    await page.getByRole("button", { name: "Back up now" }).waitFor();
    const folder = path.join(session.app.dataDir, "backups");
    const newest = () => (existsSync(folder) ? readdirSync(folder).sort().at(-1) : undefined);
    const before = newest();
    await page.getByRole("button", { name: "Back up now" }).click();
    await toast("Backup created successfully").waitFor();
    // The same day keeps only its newest copy, so the list shows the new one in its place.
    assert.ok((newest() ?? "") > (before ?? ""), `${newest()} after ${before}`);
    await list.getByText("Verified").first().waitFor();
    const files = readdirSync(path.join(session.app.dataDir, "backups"));
    assert.ok(
      files.some((name) => /^acrewise-\d{8}T\d{6}\.\d{3}Z\.db$/.test(name)),
      String(files),
    );
  });

  it("exports an archive, then imports it back over later changes", async () => {
    const { page } = session;
    await openDataTab();
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "Export", exact: true }).click(),
    ]);
    const saved = path.join(tempDir("export"), download.suggestedFilename());
    await download.saveAs(saved);
    assert.match(download.suggestedFilename(), /^ploverly-export-.*\.zip$/);
    assert.equal(readFileSync(saved).subarray(0, 2).toString(), "PK");
    await toast("Export created successfully").waitFor();

    await call("plugin:data|createFarm", { userId, name: "Later Farm" });
    assert.deepEqual(await farmNames(call), ["Kept Farm", "Later Farm"]);

    await page.getByLabel("File to import").setInputFiles(saved);
    const dialog = page.getByRole("dialog", { name: "Import Data" });
    await dialog.getByRole("button", { name: "Import and replace" }).click();
    await toast("Data imported successfully").waitFor();
    await page.waitForURL("**/settings", { waitUntil: "load" });
    assert.deepEqual(await farmNames(call), ["Kept Farm"]);
    // An export carries no sessions: the records come back, the sign-in is asked for again.
    await page.goto(origin(session.app.url) + "/settings");
    await page.waitForURL("**/login");
    await page.getByRole("tab", { name: "Sign In" }).click();
    await signIn(page, account.email, account.password);
    await page.waitForURL("**/dashboard");
    rmSync(path.dirname(saved), { recursive: true, force: true });
  });

  it("refuses a file that is not an export, with the reason, and changes nothing", async () => {
    const { page } = session;
    await openDataTab();
    const bogus = path.join(tempDir("bogus"), "notes.zip");
    writeFileSync(bogus, "PK\u0003\u0004 not really a zip");
    await page.getByLabel("File to import").setInputFiles(bogus);
    await page.getByRole("button", { name: "Import and replace" }).click();
    const failure = toast("Failed to import data");
    await failure.waitFor();
    assert.match((await failure.textContent()) ?? "", /not a readable zip archive/);
    assert.deepEqual(await farmNames(call), ["Kept Farm"]);
    rmSync(path.dirname(bogus), { recursive: true, force: true });
  });
});

describe("a damaged database file at start", () => {
  // A data folder holding a real database with one account and a verified backup of it.
  async function folderWithBackup(): Promise<string> {
    const dataDir = tempDir("damaged");
    const app = await startApp({ dataDir });
    const call = hostCall(app.url);
    await call("plugin:data|createLocalUser", {
      email: "kofi@example.com",
      password: "plover-secret-1",
      fullName: "Kofi",
    });
    await call("plugin:data|createBackup");
    await app.stop();
    return dataDir;
  }

  const cases: { what: string; damage: (file: string) => void }[] = [
    { what: "not a database", damage: (file) => writeFileSync(file, "x".repeat(5000)) },
    {
      what: "truncated",
      damage: (file) => writeFileSync(file, readFileSync(file).subarray(0, 3000)),
    },
  ];

  for (const { what, damage } of cases) {
    it(`${what}: set aside, recovery screen, restore brings the account back`, async () => {
      const dataDir = await folderWithBackup();
      const database = path.join(dataDir, "acrewise.db");
      const damagedBytes = (() => {
        damage(database);
        return readFileSync(database);
      })();
      const app = await startApp({ dataDir, pageSql: true });
      const profileDir = tempDir("damaged-profile");
      const browser = await openBrowser(profileDir);
      try {
        const { page } = browser;
        await page.goto(app.url);
        await page.getByRole("heading", { name: "Your database could not be opened" }).waitFor();
        const aside = readdirSync(dataDir).filter((name) =>
          /^acrewise\.db\.damaged-[^-]+$/.test(name),
        );
        assert.equal(aside.length, 1, readdirSync(dataDir).join(", "));
        assert.deepEqual(readFileSync(path.join(dataDir, aside[0])), damagedBytes);
        assert.ok(!existsSync(database), "nothing new was created before the choice");

        const restore = page.getByRole("region", { name: "Restore the newest backup" });
        await restore.getByText(/Verified backup of/).waitFor();
        await restore.getByRole("button", { name: "Restore backup" }).click();
        await restore.getByRole("button", { name: "Restore this backup" }).click();
        // The restored account still holds its session, so the reload lands signed in.
        await page.waitForURL("**/dashboard");
        const call = hostCall(app.url);
        const users = await selectRows<{ email: string }>(call, "SELECT email FROM users");
        assert.deepEqual(users, [{ email: "kofi@example.com" }]);
      } finally {
        await browser.close();
        await app.stop();
        rmSync(dataDir, { recursive: true, force: true });
        rmSync(profileDir, { recursive: true, force: true });
      }
    });
  }

  it("another application's database: kept aside untouched; starting empty is an explicit choice", async () => {
    const dataDir = tempDir("foreign");
    // Let the binary make a real SQLite file, then turn it into someone else's.
    const maker = await startApp({ dataDir: tempDir("foreign-maker"), pageSql: true });
    const makerCall = hostCall(maker.url);
    await makerCall("plugin:sql|load", { db: "sqlite:other.db" });
    await makerCall("plugin:sql|execute", {
      db: "sqlite:other.db",
      query: "CREATE TABLE notes (body TEXT)",
      values: [],
    });
    await makerCall("plugin:sql|close", {});
    await maker.stop();
    const otherBytes = readFileSync(path.join(maker.dataDir, "other.db"));
    writeFileSync(path.join(dataDir, "acrewise.db"), otherBytes);
    rmSync(maker.dataDir, { recursive: true, force: true });

    const app = await startApp({ dataDir });
    const profileDir = tempDir("foreign-profile");
    const browser = await openBrowser(profileDir);
    try {
      const { page } = browser;
      await page.goto(app.url);
      await page.getByRole("heading", { name: "Your database could not be opened" }).waitFor();
      await page.getByText(/another application's database/).waitFor();
      const aside = readdirSync(dataDir).find((name) => name.startsWith("acrewise.db.damaged-"));
      assert.ok(aside);
      assert.deepEqual(readFileSync(path.join(dataDir, aside)), otherBytes);
      await page
        .getByRole("region", { name: "Restore the newest backup" })
        .getByText("No backups are available.")
        .waitFor();

      const empty = page.getByRole("region", { name: "Start with an empty database" });
      await empty.getByRole("button", { name: "Start empty" }).click();
      await empty.getByRole("button", { name: "Start empty" }).click();
      await page.getByText("Sign in to your local account").waitFor();
      await register(page, account);
      await page.waitForURL("**/dashboard");
    } finally {
      await browser.close();
      await app.stop();
      rmSync(dataDir, { recursive: true, force: true });
      rmSync(profileDir, { recursive: true, force: true });
    }
  });
});
