#!/usr/bin/env node
// The list screens on a ten-year farm beside the same screens on a ten-record farm: for each
// screen, the time from an in-app navigation until its list is in the page (ready selector
// present, nothing busy), the time one search keystroke takes to show in the list (input event
// until the list changed and a frame was drawn), and the number of list rows in the DOM.
// Both farms are written by build/bench/seed (same seed); the real binary serves each in
// browser mode and headless Chromium signs in through the form. The two farms run side by side
// and are measured in turn, screen by screen (the first of each pair alternating between runs),
// so a change in the machine's load falls on both. Two more rows: the dashboard's figures
// (navigation until the four figure cards show the farm's settled values) and the sign-in
// (the form's submit until the dashboard's figures are there). Median and max over the runs.
//
// Usage: node bench/screens.mjs [--runs N] [--seed N] [--binary PATH] [--seeder PATH]
//                               [--big DIR] [--small DIR]   (folders already seeded, optional)
//                               [--only NAME,NAME]   (screens whose names start so)
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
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
const runs = Number(option("--runs", "5"));
const seed = option("--seed", "7");
const binary = option("--binary", path.join(root, "build", "host", "ploverly"));
const seeder = option("--seeder", path.join(root, "build", "bench", "seed"));
const EMAIL = "farmer@ofori.farm";
const PASSWORD = "ten-years-of-records";

// A card of a list (not a statistic or a section): it has its own actions menu.
const CARD = 'main [role="group"]:has([aria-label*="ctions for"])';

// The screens: where they are, what shows that the list is there, what counts as one row,
// and the search field with a term that narrows the list. `ids` come from the farm's data.
const screens = [
  {
    name: "Dashboard",
    path: () => "/dashboard",
    ready: "main :is(h1, h2)",
    rows: "main li, main tbody tr",
  },
  {
    name: "Farm details",
    path: (ids) => `/farms/${ids.farm}`,
    ready: "main :is(h1, h2)",
    rows: "main li, main tbody tr",
  },
  {
    name: "Inventory",
    path: () => "/inventory",
    ready: CARD,
    rows: CARD,
    search: ['input[placeholder="Search inventory..."]', "seed"],
  },
  {
    name: "Item, 10,000 movements",
    path: (ids) => `/inventory/${ids.item}`,
    ready:
      'main :is([aria-label="All movements"], [aria-label="Recent movements"]) li',
    rows: 'main :is([aria-label="All movements"], [aria-label="Recent movements"]) li',
  },
  {
    name: "Sales",
    path: () => "/sales",
    ready: "main tbody tr:has(td + td)",
    rows: "main tbody tr:has(td + td)",
    search: ['input[placeholder^="Search by customer"]', "ama"],
  },
  {
    name: "Expenses",
    path: () => "/expenses",
    ready: 'main [role="article"]',
    rows: 'main [role="article"]',
    search: ['input[placeholder="Search expenses..."]', "fuel"],
  },
  {
    name: "Tasks",
    path: () => "/tasks",
    ready: 'main [role="article"]',
    rows: 'main [role="article"]',
    search: ['input[placeholder="Search tasks..."]', "weed"],
  },
  {
    name: "Workers",
    path: () => "/workers",
    ready: 'main [role="article"]',
    rows: 'main [role="article"]',
    search: ['input[placeholder="Search workers..."]', "kwame"],
  },
  {
    name: "Livestock",
    farm: "livestock",
    path: () => "/livestock",
    ready: CARD,
    rows: CARD,
    search: ['input[placeholder="Search livestock..."]', "goat"],
  },
  {
    name: "Equipment",
    path: () => "/equipment",
    ready: 'main [role="article"]',
    rows: 'main [role="article"]',
    search: ['input[placeholder="Search equipment..."]', "tractor"],
  },
  {
    name: "Crops",
    path: () => "/crops",
    ready: CARD,
    rows: CARD,
    search: ['input[placeholder="Search crops..."]', "tomato"],
  },
  {
    name: "Cycle, 5,000 records",
    path: (ids) => `/farms/${ids.farm}/crops/${ids.cycle}`,
    ready: "main tbody tr:has(td + td)",
    rows: "main tbody tr:has(td + td)",
  },
];

const only = option("--only", null)?.split(",");
if (only) {
  const kept = screens.filter((screen) =>
    only.some((name) => screen.name.startsWith(name)),
  );
  screens.splice(0, screens.length, ...kept);
}

function seedFarm(small) {
  const dir = mkdtempSync(
    path.join(tmpdir(), `ploverly-screens-${small ? "small" : "big"}-`),
  );
  rmSync(dir, { recursive: true, force: true });
  const output = execFileSync(
    seeder,
    ["--data-dir", dir, "--seed", seed, ...(small ? ["--small"] : [])],
    { encoding: "utf8" },
  );
  process.stderr.write(output);
  return dir;
}

async function launchApp(dataDir) {
  const child = spawn(
    binary,
    [
      "--serve",
      "--no-open",
      "--port",
      "0",
      "--data-dir",
      dataDir,
      "--allow-page-sql",
    ],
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

// The page trades the launch secret (once) for the session secret it keeps in local storage.
async function sql(farm, query) {
  const { origin } = new URL(farm.url);
  const call = async (cmd, callArgs) => {
    const response = await fetch(`${origin}/ipc`, {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        "X-Ploverly-Token": farm.secret,
        Origin: origin,
      },
      body: JSON.stringify({ cmd, args: callArgs }),
    });
    const body = await response.json();
    if (!response.ok) throw new Error(body.error);
    return body.result;
  };
  await call("plugin:sql|load", { db: "sqlite:acrewise.db" });
  return call("plugin:sql|select", {
    db: "sqlite:acrewise.db",
    query,
    values: [],
  });
}

async function idsOf(app) {
  const [farm] = await sql(
    app,
    "SELECT id FROM farms WHERE farm_type = 'crop' LIMIT 1",
  );
  const [livestock] = await sql(
    app,
    "SELECT id FROM farms WHERE farm_type = 'livestock' LIMIT 1",
  );
  const [item] = await sql(
    app,
    "SELECT inventory_id AS id FROM inventory_movements GROUP BY inventory_id ORDER BY COUNT(*) DESC LIMIT 1",
  );
  const [cycle] = await sql(
    app,
    "SELECT crop_cycle_id AS id FROM crop_records GROUP BY crop_cycle_id ORDER BY COUNT(*) DESC LIMIT 1",
  );
  return {
    farm: farm.id,
    livestock: livestock.id,
    item: item.id,
    cycle: cycle.id,
  };
}

// In the page: client-side navigation, then poll until the ready selector is there and nothing
// is busy, then one frame. Returns milliseconds and the number of rows.
async function openScreen(page, screen, ids) {
  return page.evaluate(
    async ({ target, ready, rows }) => {
      const frame = () =>
        new Promise((resolve) => requestAnimationFrame(() => resolve()));
      const started = performance.now();
      history.pushState(null, "", target);
      window.dispatchEvent(new PopStateEvent("popstate"));
      const busy = () =>
        document.querySelector(
          'main [aria-busy="true"], main [role="status"] .animate-spin',
        );
      while (!document.querySelector(ready) || busy()) {
        if (performance.now() - started > 60_000)
          throw new Error(`no ${ready} at ${target}`);
        await new Promise((resolve) => setTimeout(resolve, 2));
      }
      await frame();
      return {
        ms: performance.now() - started,
        rows: document.querySelectorAll(rows).length,
      };
    },
    { target: screen.path(ids), ready: screen.ready, rows: screen.rows },
  );
}

// In the page: one input event carrying the search term, until the list has changed and a frame
// was drawn; the field is cleared afterwards (not timed).
async function searchOnce(page, screen) {
  const [field, term] = screen.search;
  return page.evaluate(
    async ({ field, term }) => {
      const input = document.querySelector(field);
      if (!input) return null;
      const setValue = Object.getOwnPropertyDescriptor(
        HTMLInputElement.prototype,
        "value",
      ).set;
      const type = (value) => {
        setValue.call(input, value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      };
      const frame = () =>
        new Promise((resolve) => requestAnimationFrame(() => resolve()));
      const main = document.querySelector("main");
      let changed = null;
      const observer = new MutationObserver((records) => {
        if (
          changed === null &&
          records.some((record) => record.target !== input)
        ) {
          changed = performance.now();
        }
      });
      observer.observe(main, {
        childList: true,
        subtree: true,
        characterData: true,
      });
      input.focus();
      const started = performance.now();
      type(term);
      while (changed === null && performance.now() - started < 5_000) {
        await new Promise((resolve) => setTimeout(resolve, 1));
      }
      await frame();
      const ms = performance.now() - started;
      observer.disconnect();
      type("");
      await new Promise((resolve) => setTimeout(resolve, 300));
      return changed === null ? null : ms;
    },
    { field, term },
  );
}

const browser = await chromium.launch({
  executablePath: process.env.PLOVERLY_CHROMIUM ?? "/usr/bin/chromium",
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
});

const FIGURES = 'main [data-slot="figure-value"]';
const figureTexts = (page) =>
  page.evaluate(
    (selector) =>
      [...document.querySelectorAll(selector)].map((node) => node.textContent),
    FIGURES,
  );

// Until the dashboard's four figures read `settled` (the values once nothing is on its way).
async function figuresShown(page, settled, started) {
  return page.evaluate(
    async ({ selector, settled, started }) => {
      const frame = () =>
        new Promise((resolve) => requestAnimationFrame(() => resolve()));
      const begin = started ?? performance.now();
      const shown = () =>
        location.pathname === "/dashboard" &&
        JSON.stringify(
          [...document.querySelectorAll(selector)].map(
            (node) => node.textContent,
          ),
        ) === JSON.stringify(settled);
      while (!shown()) {
        if (performance.now() - begin > 60_000)
          throw new Error("the dashboard's figures never settled");
        await new Promise((resolve) => setTimeout(resolve, 2));
      }
      await frame();
      return performance.now() - begin;
    },
    { selector: FIGURES, settled, started },
  );
}

async function dashboardFigures(farm) {
  await openScreen(farm.page, SETTINGS, farm.ids);
  const started = await farm.page.evaluate(() => {
    const now = performance.now();
    history.pushState(null, "", "/dashboard");
    window.dispatchEvent(new PopStateEvent("popstate"));
    return now;
  });
  return figuresShown(farm.page, farm.figures, started);
}

// Signs out through the user menu, then times the form's submit until the figures show.
async function signInOnce(farm) {
  const { page } = farm;
  await page.getByRole("button", { name: "User menu" }).click();
  await page.getByRole("menuitem", { name: "Sign out" }).click();
  await page.locator('form[aria-label="Sign In"]').waitFor();
  const started = await page.evaluate(
    ({ email, password }) => {
      const setValue = Object.getOwnPropertyDescriptor(
        HTMLInputElement.prototype,
        "value",
      ).set;
      const form = document.querySelector('form[aria-label="Sign In"]');
      for (const [selector, value] of [
        ['input[type="email"]', email],
        ['input[type="password"]', password],
      ]) {
        const input = form.querySelector(selector);
        setValue.call(input, value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      }
      const now = performance.now();
      form.requestSubmit();
      return now;
    },
    { email: EMAIL, password: PASSWORD },
  );
  return figuresShown(page, farm.figures, started);
}

const SETTINGS = {
  path: () => "/settings",
  ready: "main :is(h1, h2)",
  rows: "main",
};

async function openFarm(dataDir) {
  const { child, url } = await launchApp(dataDir);
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
  });
  const page = await context.newPage();
  await page.goto(url);
  // The seed leaves its account signed in (as creating an account does); sign in otherwise.
  // The form shows before the session is read, so give the read its time first.
  const restored = await page
    .waitForURL("**/dashboard", { timeout: 15_000 })
    .then(() => true)
    .catch(() => false);
  if (!restored) {
    await page.getByLabel("Email").fill(EMAIL);
    await page.getByLabel("Password").fill(PASSWORD);
    await page.getByRole("button", { name: "Sign In" }).click();
  }
  await page.waitForURL("**/dashboard");
  const farm = {
    child,
    url,
    context,
    page,
    secret: await page.evaluate(() => localStorage.getItem("ploverly-session")),
  };
  farm.ids = await idsOf(farm);
  return farm;
}

async function closeFarm(farm) {
  farm.child.kill("SIGTERM");
  await farm.context.close();
}

// Both farms, screen by screen in turn; returns one result map per farm.
async function measureBoth(farms) {
  const results = farms.map(
    () =>
      new Map(
        [
          ...screens.map((screen) => screen.name),
          "Dashboard figures",
          "Sign-in",
        ].map((name) => [name, { open: [], search: [], rows: 0 }]),
      ),
  );
  // Crop screens on the crop farm, the livestock screen on the livestock farm.
  for (const kind of ["crop", "livestock"]) {
    for (const farm of farms) {
      await farm.page.evaluate(
        (id) => localStorage.setItem("selected_farm_id", id),
        farm.ids[kind === "crop" ? "farm" : kind],
      );
      await farm.page.goto(farm.url);
      await farm.page.waitForURL("**/dashboard");
      await farm.page.locator("main").waitFor();
      if (kind === "crop") {
        // The figures once everything has answered, to know when they are shown later.
        await new Promise((resolve) => setTimeout(resolve, 3000));
        farm.figures = await figureTexts(farm.page);
      }
    }
    for (let run = 0; run <= runs; run += 1) {
      const order = run % 2 === 0 ? [0, 1] : [1, 0];
      const each = async (name, measure) => {
        for (const index of order) {
          const value = await measure(farms[index]);
          if (run > 0) results[index].get(name).open.push(value); // run 0 warms up
        }
      };
      if (kind === "crop") {
        await each("Dashboard figures", dashboardFigures);
        await each("Sign-in", signInOnce);
      }
      for (const screen of screens.filter(
        (one) => (one.farm ?? "crop") === kind,
      )) {
        for (const index of order) {
          const { page, ids } = farms[index];
          // Leave for a screen without lists so the next one mounts afresh.
          await openScreen(page, SETTINGS, ids);
          const opened = await openScreen(page, screen, ids);
          const searched = screen.search
            ? await searchOnce(page, screen)
            : undefined;
          if (run === 0) continue; // warm-up round, not counted
          const result = results[index].get(screen.name);
          result.open.push(opened.ms);
          result.rows = opened.rows;
          if (searched !== undefined) result.search.push(searched);
        }
      }
    }
  }
  return results;
}

const stats = (values) => {
  const known = values.filter((value) => value !== null).sort((a, b) => a - b);
  if (known.length === 0) return null;
  return {
    median: known[Math.floor(known.length / 2)],
    max: known[known.length - 1],
  };
};
const ms = (value) =>
  value === null ? "—" : `${value.median.toFixed(0)} / ${value.max.toFixed(0)}`;

const bigDir = option("--big", null) ?? seedFarm(false);
const smallDir = option("--small", null) ?? seedFarm(true);
for (const dir of [bigDir, smallDir]) {
  if (!existsSync(path.join(dir, "acrewise.db")))
    throw new Error(`no database in ${dir}`);
}
const farms = [await openFarm(bigDir), await openFarm(smallDir)];
let big;
let small;
try {
  [big, small] = await measureBoth(farms);
} finally {
  for (const farm of farms) await closeFarm(farm);
}
await browser.close();

console.log(`${runs} runs each; times in ms as median / max`);
console.log(
  "| Screen | Open, ten-year farm | Open, 10-record farm | Ratio | Search keystroke, ten-year | Search, 10-record | DOM rows ten-year / 10-record |",
);
console.log("|---|---|---|---|---|---|---|");
for (const screen of [
  ...screens,
  { name: "Dashboard figures" },
  { name: "Sign-in" },
]) {
  const b = big.get(screen.name);
  const s = small.get(screen.name);
  const open = [stats(b.open), stats(s.open)];
  const ratio =
    open[0] && open[1]
      ? `${(open[0].median / open[1].median).toFixed(2)}×`
      : "—";
  const search = screen.search
    ? [ms(stats(b.search)), ms(stats(s.search))]
    : ["—", "—"];
  console.log(
    `| ${screen.name} | ${ms(open[0])} | ${ms(open[1])} | ${ratio} | ${search[0]} | ${search[1]} | ${b.rows} / ${s.rows} |`,
  );
}
