// The data service as the page reaches it: POST /ipc on the real binary with a fresh data folder.
// No browser is needed; these pin the wire format, the upgrade log and the account rules.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { after, before, describe, test } from "node:test";

import { startApp, tempDir, type RunningApp } from "../support/app.ts";
import { sessionFor } from "../support/host.ts";

const UPGRADE_LOG = [
  "Creating farm_settings table",
  "Adding repackaging fields to inventory table",
  "Creating repackaging table",
  "Adding repackaging fields to inventory_movements table",
  "Adding repackaging fields to sales table",
  "Creating workers table",
  "Creating equipment table",
  "Creating expenses table",
  "Creating tasks table",
  "Adding extra columns to livestocks table",
];

async function call(app: RunningApp, cmd: string, args: Record<string, unknown> = {}) {
  const response = await fetch(`http://127.0.0.1:${app.port}/ipc`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Ploverly-Token": await sessionFor(app.url) },
    body: JSON.stringify({ cmd, args }),
  });
  const text = await response.text();
  const body = JSON.parse(text) as { result?: unknown; error?: string };
  return { status: response.status, text, ...body };
}

async function ok(app: RunningApp, cmd: string, args: Record<string, unknown> = {}) {
  const reply = await call(app, cmd, args);
  assert.equal(reply.status, 200, `${cmd} failed: ${reply.error}`);
  return reply.result as any;
}

function upgradeLines(app: RunningApp): string[] {
  const wanted = new Set(UPGRADE_LOG);
  return app.output
    .join("")
    .split("\n")
    .map((line) => line.replace(/^\[[A-Z]+\] /, ""))
    .filter((line) => wanted.has(line));
}

const sha256 = (text: string) => createHash("sha256").update(text, "utf8").digest("hex");

describe("data operations over POST /ipc", () => {
  const dataDir = tempDir("data-api");
  let app: RunningApp;

  before(async () => {
    app = await startApp({ dataDir, pageSql: true });
  });
  after(async () => {
    await app.stop();
  });

  test("the first data call applies the runtime upgrades, logged in order, and a restart applies none", async () => {
    assert.equal(await ok(app, "plugin:data|getCurrentUser"), null);
    assert.deepEqual(upgradeLines(app), UPGRADE_LOG);

    const port = app.port;
    await app.stop();
    app = await startApp({ dataDir, port, pageSql: true });
    assert.equal(await ok(app, "plugin:data|getCurrentUser"), null);
    assert.deepEqual(upgradeLines(app), []);
  });

  test("accounts: register, verify, sign in twice, clear tokens, case-distinct emails", async () => {
    const user = await ok(app, "plugin:data|createLocalUser", {
      email: "Ada@Farm.test",
      password: "Secret#123",
      fullName: "Ada Lovelace",
    });
    // Rows keep the table's column order on the wire, and the password hash never crosses it;
    // the recovery code is in this answer only.
    assert.deepEqual(Object.keys(user), [
      "id",
      "email",
      "full_name",
      "language_pref",
      "token",
      "created_at",
      "updated_at",
      "recovery_code",
    ]);
    assert.equal(user.language_pref, "en");
    assert.match(user.created_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    const duplicate = await call(app, "plugin:data|createLocalUser", {
      email: "Ada@Farm.test",
      password: "Other#789",
      fullName: "Someone",
    });
    assert.equal(duplicate.status >= 400, true);
    assert.equal(duplicate.error, "An account with this email already exists");

    // E-mails compare trimmed and without case: a look-alike is the same account.
    const twin = await call(app, "plugin:data|createLocalUser", {
      email: " ada@farm.test ",
      password: "Secret#456",
      fullName: "Ada Twin",
    });
    assert.equal(twin.error, "An account with this email already exists");

    for (const [email, password, expected] of [
      ["Ada@Farm.test", "Secret#123", true],
      ["ada@farm.test", "Secret#123", true],
      ["Ada@Farm.test ", "Secret#123", true],
      ["Ada@Farm.test", "Secret#123 ", false],
      ["nobody@farm.test", "Secret#123", false],
    ] as const) {
      assert.equal(
        await ok(app, "plugin:data|verifyUserCredentials", { email, password }),
        expected,
        `${email} / ${password}`,
      );
    }

    await ok(app, "plugin:data|clearUserTokens");
    const first = await ok(app, "plugin:data|setUserSessionToken", { userId: user.id });
    const second = await ok(app, "plugin:data|setUserSessionToken", { userId: user.id });
    assert.notEqual(first, second);
    const current = await ok(app, "plugin:data|getCurrentUser");
    assert.equal(current.id, user.id);
    assert.equal(current.token, second);
    assert.equal("password_hash" in current, false);
    const byEmail = await ok(app, "plugin:data|getUserByEmail", { email: "Ada@Farm.test" });
    assert.equal(byEmail.id, user.id);
    assert.equal("password_hash" in byEmail, false);

    await ok(app, "plugin:data|clearUserTokens");
    assert.equal(await ok(app, "plugin:data|getCurrentUser"), null);

    const hashes = await ok(app, "plugin:sql|select", {
      db: "sqlite:acrewise.db",
      query: "SELECT email, password_hash FROM users ORDER BY email",
      values: [],
    });
    for (const row of hashes) {
      assert.notEqual(row.password_hash, sha256("Secret#123"));
      assert.notEqual(row.password_hash, sha256("Secret#456"));
      assert.match(row.password_hash, /^\$argon2id\$v=19\$m=19456,t=2,p=1\$/);
    }
  });

  test("a legacy SHA-256 hash written by hand signs in and is re-hashed in place", async () => {
    await ok(app, "plugin:sql|execute", {
      db: "sqlite:acrewise.db",
      query:
        "INSERT INTO users (id, email, full_name, language_pref, token, password_hash, created_at, updated_at) " +
        "VALUES ($1, $2, $3, 'en', NULL, $4, $5, $5)",
      values: [
        "legacy-user",
        "old@farm.test",
        "Old Timer",
        sha256("hunter2!"),
        "2024-01-01T00:00:00.000Z",
      ],
    });
    assert.equal(
      await ok(app, "plugin:data|verifyUserCredentials", {
        email: "old@farm.test",
        password: "wrong",
      }),
      false,
    );
    assert.equal(
      await ok(app, "plugin:data|verifyUserCredentials", {
        email: "old@farm.test",
        password: "hunter2!",
      }),
      true,
    );
    const [row] = await ok(app, "plugin:sql|select", {
      db: "sqlite:acrewise.db",
      query: "SELECT password_hash FROM users WHERE id = $1",
      values: ["legacy-user"],
    });
    assert.match(row.password_hash, /^\$argon2id\$/);
    assert.equal(
      await ok(app, "plugin:data|verifyUserCredentials", {
        email: "old@farm.test",
        password: "hunter2!",
      }),
      true,
    );
  });

  test("missing or mistyped arguments are refused with a clear error and write nothing", async () => {
    const before = await ok(app, "plugin:sql|select", {
      db: "sqlite:acrewise.db",
      query: "SELECT COUNT(*) AS n FROM farms",
      values: [],
    });
    for (const [cmd, args] of [
      ["plugin:data|createFarm", { name: "No owner" }],
      ["plugin:data|createFarm", { userId: 42, name: "Typed" }],
      ["plugin:data|createLocalUser", { email: "x@y.z", password: ["a"], fullName: "X" }],
      ["plugin:data|getTasksByFarm", {}],
      ["plugin:data|noSuchOperation", {}],
    ] as const) {
      const reply = await call(app, cmd, args);
      assert.ok(reply.status >= 400 && reply.status < 500, `${cmd} answered ${reply.status}`);
      assert.ok(reply.error && reply.error.length > 0, `${cmd} gave no error text`);
    }
    const afterCount = await ok(app, "plugin:sql|select", {
      db: "sqlite:acrewise.db",
      query: "SELECT COUNT(*) AS n FROM farms",
      values: [],
    });
    assert.deepEqual(afterCount, before);
  });

  test("/ipc refuses calls without the session secret or from another origin", async () => {
    const url = `http://127.0.0.1:${app.port}/ipc`;
    const body = JSON.stringify({ cmd: "plugin:data|getCurrentUser", args: {} });
    const cases: Array<[string, Record<string, string>]> = [
      ["no token", {}],
      ["wrong token", { "X-Ploverly-Token": "0".repeat(32) }],
      [
        "foreign origin",
        { "X-Ploverly-Token": await sessionFor(app.url), Origin: "http://evil.test" },
      ],
      // Traded by startApp: a launch address seen again opens nothing.
      [
        "spent launch secret",
        { "X-Ploverly-Token": new URL(app.url).hash.slice("#token=".length) },
      ],
    ];
    for (const [name, headers] of cases) {
      const response = await fetch(url, { method: "POST", headers, body });
      assert.equal(response.status, 403, name);
    }
  });
});
