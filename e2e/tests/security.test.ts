// Browser mode's session and the loopback server's protections, on the real binary.
import assert from "node:assert/strict";
import { existsSync, rmSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { DATABASE, SESSION_KEY, executeSql, hostCall, selectRows } from "../support/host.ts";
import {
  openBrowser,
  startApp,
  startSession,
  tempDir,
  type RunningApp,
  type Session,
} from "../support/app.ts";
import { register } from "../support/flows.ts";

const account = { fullName: "Kwame Asante", email: "kwame@example.com", password: "Secret#123" };

describe("browser session", () => {
  let session: Session;
  before(async () => {
    // The page trades the launch secret itself, as a browser opened by ploverly does.
    session = await startSession("security", { trade: false });
  });
  after(async () => {
    await session?.close();
  });

  it("trades the launch address once and stays signed in across a reload and in a new tab", async () => {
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
    const secret = await tab.evaluate((key) => localStorage.getItem(key), SESSION_KEY);
    await tab.close();
    assert.match(secret ?? "", /^[0-9a-f]{64}$/);
    assert.deepEqual(await page.context().cookies(), [], "no cookie, which every port would get");

    // Another local server the person visits gets the browser's cookies, never this origin's
    // storage; and a launch address seen again (a leftover launch page) opens nothing.
    const { origin } = new URL(session.app.url);
    const launchSecret = new URL(session.app.url).hash.slice("#token=".length);
    const post = (path: string, headers: Record<string, string>) =>
      fetch(`${origin}${path}`, {
        method: "POST",
        headers: { "Content-Type": "application/json", ...headers },
        body: JSON.stringify({ cmd: "plugin:data|getUserByEmail", args: { email: account.email } }),
      }).then((response) => response.status);
    const cases: [string, string, Record<string, string>, number][] = [
      ["the launch secret traded again", "/ipc/session", { "X-Ploverly-Token": launchSecret }, 403],
      ["a call with the launch secret", "/ipc", { "X-Ploverly-Token": launchSecret }, 403],
      [
        "the session replayed as a cookie",
        "/ipc",
        { Cookie: `ploverly-session-${session.app.port}=${secret}`, Origin: origin },
        403,
      ],
      ["a call with the session secret", "/ipc", { "X-Ploverly-Token": secret ?? "" }, 200],
    ];
    for (const [what, path, headers, status] of cases) {
      assert.equal(await post(path, headers), status, what);
    }
  });

  it("shows how to get in to a browser that never had the launch address", async () => {
    const profile = tempDir("security-stranger");
    const stranger = await openBrowser(profile, undefined, { signedIn: false });
    try {
      await stranger.page.goto(new URL("/dashboard", session.app.url).href);
      await stranger.page
        .getByRole("heading", { name: "Open Ploverly from its launch address" })
        .waitFor();
      assert.equal(await stranger.page.getByLabel("Password").count(), 0, "no sign-in form");
      // Same with a wrong token, and with the real one once it was traded.
      for (const hash of ["#token=0000", new URL(session.app.url).hash]) {
        await stranger.page.goto(new URL(`/${hash}`, session.app.url).href);
        await stranger.page
          .getByRole("heading", { name: "Open Ploverly from its launch address" })
          .waitFor();
      }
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
});

describe("raw SQL from the page", () => {
  const apps: RunningApp[] = [];
  after(async () => {
    for (const app of apps) {
      await app.stop();
      rmSync(app.dataDir, { recursive: true, force: true });
    }
  });
  const start = async (pageSql: boolean) => {
    const app = await startApp({ dataDir: tempDir("security-sql"), pageSql });
    apps.push(app);
    return { app, call: hostCall(app.url) };
  };
  const failure = (promise: Promise<unknown>) =>
    promise.then(
      () => "no error",
      (error: Error) => error.message,
    );

  it("is refused without --allow-page-sql while data operations work", async () => {
    const { call } = await start(false);
    for (const name of ["load", "execute", "select", "close"]) {
      assert.match(
        await failure(call(`plugin:sql|${name}`, { db: DATABASE, query: "SELECT 1" })),
        /^plugin:sql\|\w+ is not available: .*--allow-page-sql/,
      );
    }
    assert.equal(await call("plugin:data|getUserByEmail", { email: account.email }), null);
  });

  it("with the option names no other file and answers within its caps", async () => {
    const { app, call } = await start(true);
    const outside = path.join(app.dataDir, "..", `${path.basename(app.dataDir)}-copy.db`);
    const codes = [...outside].map((c) => c.charCodeAt(0)).join(",");
    const refused = /statements that name another file/;
    for (const [query, values] of [
      ["ATTACH $1 AS x", [outside]],
      [`ATTACH ('${path.dirname(outside)}/' || '${path.basename(outside)}') AS x`, []],
      [`ATTACH char(${codes}) AS x`, []],
      ["DETACH $1", ["main"]],
    ] as const) {
      assert.match(await failure(executeSql(call, query, [...values])), refused, query);
    }
    assert.ok(!existsSync(outside), "no file was written outside the data folder");
    assert.match(
      await failure(selectRows(call, "SELECT zeroblob(10000000)")),
      /^the answer is too large/,
    );
    assert.match(
      await failure(selectRows(call, "SELECT zeroblob(100000000)")),
      /string or blob too big/,
    );

    // The data operations reopen the database after the page closed it.
    await call("plugin:sql|close", { db: DATABASE });
    assert.equal(await call("plugin:data|getUserByEmail", { email: account.email }), null);
  });
});
