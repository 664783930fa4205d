#!/usr/bin/env node
// Interface start-up: from launching `ploverly --serve --no-open` until the sign-in form takes
// input in headless Chromium, median over several runs (fresh data folder each run, one browser
// for all runs so its own start-up is not counted). Also prints the embedded interface's size:
// every file of ui/dist compressed with Brotli at the quality the build uses.
//
// Usage: node bench/ui_startup.mjs [--runs N] [--binary PATH]   (after scripts/build)
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = createRequire(path.join(root, "e2e", "package.json"))("playwright-core");

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const index = args.indexOf(name);
  return index >= 0 ? args[index + 1] : fallback;
};
const runs = Number(option("--runs", "15"));
const binary = option("--binary", path.join(root, "build", "host", "ploverly"));

function filesUnder(dir) {
  return readdirSync(dir).flatMap((name) => {
    const file = path.join(dir, name);
    return statSync(file).isDirectory() ? filesUnder(file) : [file];
  });
}

function compressedSizes() {
  const dist = path.join(root, "ui", "dist");
  let total = 0;
  let scripts = 0;
  for (const file of filesUnder(dist)) {
    const size = brotliCompressSync(readFileSync(file), {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
    }).length;
    total += size;
    if (file.endsWith(".js")) scripts += size;
  }
  return { total, scripts };
}

async function launchApp(dataDir) {
  const child = spawn(binary, ["--serve", "--no-open", "--port", "0", "--data-dir", dataDir], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const url = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once("line", resolve);
    child.once("exit", (code) => reject(new Error(`ploverly exited with ${code}`)));
  });
  return { child, url };
}

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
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

async function oneRun() {
  const dataDir = mkdtempSync(path.join(tmpdir(), "ploverly-ui-startup-"));
  const context = await browser.newContext();
  const page = await context.newPage();
  const started = performance.now();
  const { child, url } = await launchApp(dataDir);
  try {
    await page.goto(url);
    const email = page.locator('form[aria-label="Sign In"] input[type="email"]');
    await email.fill("someone@example.com", { timeout: 10_000 });
    return performance.now() - started;
  } finally {
    child.kill("SIGTERM");
    await context.close();
    rmSync(dataDir, { recursive: true, force: true });
  }
}

await oneRun(); // warm the page cache; not counted
const times = [];
for (let run = 0; run < runs; run += 1) times.push(await oneRun());
await browser.close();
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
const { total, scripts } = compressedSizes();
console.log(
  `launch to interactive sign-in over ${runs} runs: min ${times[0].toFixed(0)} ms, ` +
    `median ${median.toFixed(0)} ms, max ${times[times.length - 1].toFixed(0)} ms`,
);
console.log(
  `embedded interface (Brotli q11): script ${(scripts / 1024).toFixed(1)} KiB, ` +
    `all files ${(total / 1024).toFixed(1)} KiB`,
);
