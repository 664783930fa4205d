#!/usr/bin/env node
// Long lists of the workforce, equipment and expenses screens: a farm with many workers, tasks,
// machines and expenses (inserted straight into the database), then, in headless Chromium, the
// time from opening each screen until its first card shows, and from typing a search until the
// list has narrowed. Median over several rounds.
//
// Usage: node bench/feature_lists.mjs [--rows N] [--rounds N] [--binary PATH]   (after scripts/build)
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = createRequire(path.join(root, "e2e", "package.json"))(
  "playwright-core",
);

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const index = args.indexOf(name);
  return index >= 0 ? args[index + 1] : fallback;
};
const rows = Number(option("--rows", "20000"));
const rounds = Number(option("--rounds", "5"));
const binary = option("--binary", path.join(root, "build", "host", "ploverly"));

// One statement per table: a counter CTE feeding INSERT ... SELECT.
const seeds = {
  workers: `INSERT INTO workers (id, farm_id, name, email, phone, role, status, join_date, location,
      created_at, updated_at)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
    SELECT lower(hex(randomblob(16))), $1, 'Worker ' || i, 'worker' || i || '@example.com', NULL,
      CASE i % 4 WHEN 0 THEN 'Farm Manager' ELSE 'Field Worker' END, 'active', '2026-01-01',
      'Field ' || (i % 9), datetime('now'), datetime('now') FROM n`,
  tasks: `INSERT INTO tasks (id, farm_id, title, description, status, priority, assigned_to, due_date,
      created_date, estimated_hours, category, created_at, updated_at)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
    SELECT lower(hex(randomblob(16))), $1, 'Task ' || i, 'Rows ' || (i % 50), 'pending', 'medium',
      'Worker ' || (i % 500), date('now', (i % 120 - 60) || ' days'), date('now'), 2, 'Maintenance',
      datetime('now'), datetime('now') FROM n`,
  equipment: `INSERT INTO equipment (id, farm_id, name, type, model, manufacturer, serial_number,
      status, condition, location, purchase_date, purchase_price, current_value, last_maintenance,
      next_maintenance, hours_used, fuel_type, operator, created_at, updated_at)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
    SELECT lower(hex(randomblob(16))), $1, 'Machine ' || i, 'Tractor', 'M' || i, 'Agri', '',
      'operational', 'good', '', '', 1000, 800, '', date('now', (i % 90) || ' days'), i, 'Diesel',
      'Unassigned', datetime('now'), datetime('now') FROM n`,
  expenses: `INSERT INTO expenses (id, farm_id, description, category, amount, date, vendor,
      payment_method, status, receipt, tags, created_at, updated_at)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
    SELECT lower(hex(randomblob(16))), $1, 'Expense ' || i, 'Fuel', 10 + i % 90,
      date('now', '-' || (i % 700) || ' days'), 'Vendor ' || (i % 40), 'Cash', 'paid', 0,
      'diesel, tank ' || (i % 30), datetime('now'), datetime('now') FROM n`,
};
const screens = [
  { path: "/workers", table: "workers", count: 500, search: "worker 49" },
  { path: "/tasks", table: "tasks", count: rows, search: "task 1999" },
  {
    path: "/equipment",
    table: "equipment",
    count: rows / 4,
    search: "machine 499",
  },
  { path: "/expenses", table: "expenses", count: rows, search: "expense 1999" },
];

async function launchApp(dataDir) {
  const child = spawn(
    binary,
    ["--serve", "--no-open", "--port", "0", "--data-dir", dataDir],
    {
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  const url = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once("line", resolve);
    child.once("exit", (code) =>
      reject(new Error(`ploverly exited with ${code}`)),
    );
  });
  return { child, url };
}

const dataDir = mkdtempSync(path.join(tmpdir(), "ploverly-feature-lists-"));
const { child, url } = await launchApp(dataDir);
const origin = new URL(url).origin;
const token = new URLSearchParams(new URL(url).hash.slice(1)).get("token");
const call = async (cmd, callArgs = {}) => {
  const response = await fetch(`${origin}/ipc`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Ploverly-Token": token },
    body: JSON.stringify({ cmd, args: callArgs }),
  });
  const body = await response.json();
  if (!response.ok) throw new Error(body.error);
  return body.result;
};

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
  ],
});
try {
  const page = await browser.newPage({
    viewport: { width: 1280, height: 800 },
  });
  await page.goto(url);
  await page.getByRole("tab", { name: "Create Account" }).click();
  await page.getByLabel("Full Name").fill("Bench Mark");
  await page.getByLabel("Email").fill("bench@example.com");
  await page.getByLabel("Password", { exact: true }).fill("secret1");
  await page.getByLabel("Confirm Password").fill("secret1");
  await page.getByRole("button", { name: "Create Account" }).click();
  await page.waitForURL("**/dashboard");
  const user = await call("plugin:data|getCurrentUser");
  const farm = await call("plugin:data|createFarm", {
    userId: user.id,
    name: "Bench Farm",
  });
  await call("plugin:sql|load", { db: "sqlite:acrewise.db" });
  for (const screen of screens) {
    await call("plugin:sql|execute", {
      db: "sqlite:acrewise.db",
      query: seeds[screen.table],
      values: [farm.id, screen.count],
    });
  }

  const median = (values) =>
    values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  for (const screen of screens) {
    const opened = [];
    const searched = [];
    for (let round = 0; round < rounds; round += 1) {
      await page.goto(origin + "/farms");
      await page.getByRole("heading", { name: "Farms", exact: true }).waitFor();
      let start = performance.now();
      await page.evaluate((to) => {
        history.pushState({}, "", to);
        dispatchEvent(new PopStateEvent("popstate"));
      }, screen.path);
      await page
        .getByRole("main")
        .getByRole("article")
        .first()
        .waitFor({ timeout: 120_000 });
      opened.push(performance.now() - start);
      start = performance.now();
      await page.getByRole("main").getByRole("searchbox").fill(screen.search);
      await page.waitForFunction(
        (text) =>
          [...document.querySelectorAll("main [role=article]")].every((card) =>
            card.textContent.toLowerCase().includes(text),
          ),
        screen.search,
        { timeout: 120_000 },
      );
      searched.push(performance.now() - start);
    }
    console.log(
      `${screen.path} with ${screen.count} rows: open to first card median ` +
        `${median(opened).toFixed(0)} ms, search to narrowed list median ` +
        `${median(searched).toFixed(0)} ms (${rounds} rounds)`,
    );
  }
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}
