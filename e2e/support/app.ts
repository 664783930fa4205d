// Starts the real ploverly binary in browser mode and drives it with Debian's Chromium.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { SESSION_KEY, forgetSession, knownSessions, sessionFor } from "./host.ts";

const here = path.dirname(fileURLToPath(import.meta.url));
export const BINARY = path.resolve(
  here,
  "..",
  process.env.PLOVERLY_BIN ?? path.join("..", "build", "host", "ploverly"),
);
const CHROMIUM = process.env.PLOVERLY_CHROMIUM ?? "/usr/bin/chromium";
const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
const START_TIMEOUT_MS = 15_000;

export function tempDir(prefix: string): string {
  return mkdtempSync(path.join(tmpdir(), `ploverly-e2e-${prefix}-`));
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => resolve(typeof address === "object" && address ? address.port : 0));
    });
  });
}

export interface RunningApp {
  url: string;
  port: number;
  dataDir: string;
  output: string[];
  stop(): Promise<void>;
}

export interface AppOptions {
  dataDir: string;
  port?: number;
  /** Starts the binary with --allow-page-sql, for tests that read or prepare rows in SQL. */
  pageSql?: boolean;
  /**
   * Trade the launch secret at once (the default), so the test process and every browser that
   * openBrowser starts share the session; false leaves the trade to a page.
   */
  trade?: boolean;
}

/** Runs `ploverly --serve --no-open` and resolves with the launch URL it prints first. */
export async function startApp(options: AppOptions): Promise<RunningApp> {
  const port = options.port ?? (await freePort());
  const child: ChildProcess = spawn(
    BINARY,
    [
      "--serve",
      "--no-open",
      "--port",
      String(port),
      "--data-dir",
      options.dataDir,
      ...(options.pageSql ? ["--allow-page-sql"] : []),
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  const output: string[] = [];
  child.stderr?.setEncoding("utf8").on("data", (chunk: string) => output.push(chunk));

  const url = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`ploverly printed no launch URL in time:\n${output.join("")}`));
    }, START_TIMEOUT_MS);
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
    child.once("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`ploverly exited with ${code} before printing a URL:\n${output.join("")}`));
    });
  });
  if (!/^http:\/\/127\.0\.0\.1:\d+\/#token=.+/.test(url)) {
    child.kill("SIGKILL");
    throw new Error(`unexpected launch URL: ${url}`);
  }

  if (options.trade ?? true) await sessionFor(url);

  const stop = () =>
    new Promise<void>((resolve) => {
      forgetSession(url);
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      const force = setTimeout(() => child.kill("SIGKILL"), 5_000);
      child.once("exit", () => {
        clearTimeout(force);
        resolve();
      });
      child.kill("SIGTERM");
    });
  return { url, port, dataDir: options.dataDir, output, stop };
}

export interface Browser {
  context: BrowserContext;
  page: Page;
  /** Console lines of the page, for checking the interface's own log lines. */
  console: string[];
  close(): Promise<void>;
}

/**
 * A Chromium profile in `profileDir`; reopening the same folder keeps local storage. Pages of
 * every running app whose launch secret was traded find its session in their local storage, as
 * a tab opened from the launch address would, unless `signedIn` is false.
 */
export async function openBrowser(
  profileDir: string,
  viewport = { width: 1280, height: 800 },
  {
    signedIn = true,
    timezoneId,
    mobile = false,
  }: {
    signedIn?: boolean;
    timezoneId?: string;
    /** Chromium's phone emulation: touch, a coarse pointer and a mobile view port. */
    mobile?: boolean;
  } = {},
): Promise<Browser> {
  const context = await chromium.launchPersistentContext(profileDir, {
    executablePath: CHROMIUM,
    args: CHROMIUM_ARGS,
    headless: true,
    viewport,
    timezoneId,
    ...(mobile ? { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } : {}),
  });
  // tsx compiles the tests with esbuild's keepNames, which wraps functions in a `__name` helper;
  // functions passed to page.evaluate carry that call into the page, so give the page one.
  await context.addInitScript({ content: "globalThis.__name = (fn) => fn;" });
  if (signedIn) {
    await context.addInitScript(
      ({ key, sessions }) => {
        const secret = location.hostname === "127.0.0.1" ? sessions[location.port] : undefined;
        try {
          if (secret) localStorage.setItem(key, secret);
        } catch {
          // no storage on this document
        }
      },
      { key: SESSION_KEY, sessions: knownSessions() },
    );
  }
  const page = context.pages()[0] ?? (await context.newPage());
  page.setDefaultTimeout(10_000);
  const lines: string[] = [];
  page.on("console", (message) => lines.push(message.text()));
  page.on("pageerror", (error) => lines.push(`pageerror: ${error.message}`));
  return { context, page, console: lines, close: () => context.close() };
}

/** A running app, a browser on it and a clean-up that removes every temporary folder. */
export async function startSession(
  prefix: string,
  options: Omit<AppOptions, "dataDir" | "port"> = {},
) {
  const dataDir = tempDir(`${prefix}-data`);
  const profileDir = tempDir(`${prefix}-profile`);
  let app = await startApp({ dataDir, ...options });
  let browser = await openBrowser(profileDir);
  const session = {
    get app() {
      return app;
    },
    get page() {
      return browser.page;
    },
    get console() {
      return browser.console;
    },
    /** Stops binary and browser, then starts both again on the same data, port and profile. */
    async restart() {
      await browser.close();
      await app.stop();
      app = await startApp({ dataDir, port: app.port, ...options });
      browser = await openBrowser(profileDir);
    },
    async close() {
      await browser.close().catch(() => {});
      await app.stop();
      rmSync(dataDir, { recursive: true, force: true });
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
  return session;
}

export type Session = Awaited<ReturnType<typeof startSession>>;
