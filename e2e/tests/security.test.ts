// Browser mode's session and the loopback server's protections, on the real binary.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { DATABASE, hostCall } from "../support/host.ts";
import { openBrowser, startSession, tempDir, type Session } from "../support/app.ts";
import { register } from "../support/flows.ts";

const account = { fullName: "Kwame Asante", email: "kwame@example.com", password: "Secret#123" };

describe("browser session", () => {
  let session: Session;
  before(async () => {
    session = await startSession("security");
  });
  after(async () => {
    await session?.close();
  });

  it("stays signed in across a reload and in a new tab without the token", async () => {
    const { page } = session;
    await page.goto(session.app.url);
    await page.waitForURL("**/login");
    await register(page, account);
    await page.waitForURL("**/dashboard");

    await page.reload();
    await page.getByRole("heading", { name: "Dashboard" }).waitFor();
    assert.match(page.url(), /\/dashboard$/);

    const tab = await page.context().newPage();
    await tab.goto(new URL("/dashboard", session.app.url).href);
    await tab.getByRole("heading", { name: "Dashboard" }).waitFor();
    const cookies = await page.context().cookies();
    const cookie = cookies.find((c) => c.name === `ploverly-session-${session.app.port}`);
    assert.ok(cookie, "a session cookie for this server");
    assert.equal(cookie.httpOnly, true);
    assert.equal(cookie.sameSite, "Strict");
    assert.equal(
      await tab.evaluate(() => document.cookie),
      "",
      "the page's scripts cannot read the session",
    );
    await tab.close();
  });

  it("shows how to get in to a browser that never had the launch address", async () => {
    const profile = tempDir("security-stranger");
    const stranger = await openBrowser(profile);
    try {
      await stranger.page.goto(new URL("/dashboard", session.app.url).href);
      await stranger.page
        .getByRole("heading", { name: "Open Ploverly from its launch address" })
        .waitFor();
      assert.equal(await stranger.page.getByLabel("Password").count(), 0, "no sign-in form");
      // Same with a wrong token: nothing is traded for it.
      await stranger.page.goto(new URL("/#token=0000", session.app.url).href);
      await stranger.page
        .getByRole("heading", { name: "Open Ploverly from its launch address" })
        .waitFor();
    } finally {
      await stranger.close();
      rmSync(profile, { recursive: true, force: true });
    }
  });

  it("sends its protective headers with the page", async () => {
    const response = await fetch(new URL("/", session.app.url));
    const policy = response.headers.get("content-security-policy") ?? "";
    assert.match(policy, /script-src 'self'/);
    assert.match(policy, /frame-ancestors 'none'/);
    assert.equal(response.headers.get("x-content-type-options"), "nosniff");
    assert.equal(response.headers.get("cache-control"), "no-store");
    // The page ran under this policy in the tests above without a violation.
    assert.deepEqual(
      session.console.filter((line) => /Content Security Policy/i.test(line)),
      [],
    );
  });

  it("reopens the database for the next data operation after the page closed it", async () => {
    const call = hostCall(session.app.url);
    await call("plugin:sql|load", { db: DATABASE });
    await call("plugin:sql|close", { db: DATABASE });
    const user = await call<{ email: string } | null>("plugin:data|getUserByEmail", {
      email: account.email,
    });
    assert.equal(user?.email, account.email);
  });
});
