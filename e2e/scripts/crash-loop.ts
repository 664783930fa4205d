// Kills the real binary with SIGKILL at random moments while it answers writes over POST /ipc,
// restarts it on the same data folder each time, and checks that the file is intact and that
// every write answered with 200 before the kill is still there.
//
//   PLOVERLY_BIN=… node --import tsx scripts/crash-loop.ts [rounds]
import { spawn, type ChildProcess } from "node:child_process";
import { rmSync } from "node:fs";
import { createInterface } from "node:readline";
import { BINARY, freePort, tempDir } from "../support/app";
import { hostCall, selectRows, type HostCall } from "../support/host";

const ROUNDS = Number(process.argv[2] ?? process.env.CRASH_LOOP_ROUNDS ?? 60);
const WRITERS = 4;
const KILL_AFTER_MS = [20, 400];

function start(dataDir: string, port: number): Promise<{ child: ChildProcess; call: HostCall }> {
  const child = spawn(
    BINARY,
    ["--serve", "--no-open", "--port", String(port), "--data-dir", dataDir, "--allow-page-sql"],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  return new Promise((resolve, reject) => {
    createInterface({ input: child.stdout! }).once("line", (line) =>
      resolve({ child, call: hostCall(line.trim()) }),
    );
    child.once("exit", (code) => reject(new Error(`ploverly exited with ${code} at start`)));
  });
}

function killed(child: ChildProcess): Promise<void> {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once("exit", () => resolve());
    child.kill("SIGKILL");
  });
}

async function main() {
  const dataDir = tempDir("crash-loop");
  const port = await freePort();
  const acknowledged = new Set<string>();
  let farmId = "";
  let attempted = 0;
  const started = Date.now();
  try {
    for (let round = 1; round <= ROUNDS; round += 1) {
      const { child, call } = await start(dataDir, port);

      const state = await call<{ mode: string }>("plugin:data|getStartupState");
      if (state.mode !== "ready") throw new Error(`round ${round}: start-up state ${state.mode}`);
      // Opened by the data service first, as the interface does, so the runtime upgrades ran.
      await call("plugin:data|getCurrentUser");
      const [check] = await selectRows<{ integrity_check: string }>(call, "PRAGMA integrity_check");
      if (check?.integrity_check !== "ok") {
        throw new Error(`round ${round}: integrity_check says ${JSON.stringify(check)}`);
      }
      const present = new Set(
        (await selectRows<{ title: string }>(call, "SELECT title FROM tasks")).map((r) => r.title),
      );
      const lost = [...acknowledged].filter((title) => !present.has(title));
      if (lost.length > 0) throw new Error(`round ${round}: lost ${lost.length}: ${lost[0]}`);

      if (!farmId) {
        const user = await call<{ id: string }>("plugin:data|createLocalUser", {
          email: "crash@example.com",
          password: "crash-loop-1",
          fullName: "Crash Loop",
        });
        farmId = (
          await call<{ id: string }>("plugin:data|createFarm", { userId: user.id, name: "F" })
        ).id;
      }

      let stop = false;
      const writer = async (lane: number) => {
        for (let n = 0; !stop; n += 1) {
          const title = `r${round}-w${lane}-${n}`;
          attempted += 1;
          try {
            await call("plugin:data|createTask", { farmId, task: { title } });
            acknowledged.add(title);
          } catch {
            return; // the process is gone
          }
        }
      };
      const writers = Array.from({ length: WRITERS }, (_, lane) => writer(lane));
      const [low, high] = KILL_AFTER_MS;
      await new Promise((resolve) => setTimeout(resolve, low + Math.random() * (high - low)));
      await killed(child);
      stop = true;
      await Promise.all(writers);
    }

    // One last start checks the last round's writes.
    const { child, call } = await start(dataDir, port);
    await call("plugin:data|getCurrentUser");
    const [check] = await selectRows<{ integrity_check: string }>(call, "PRAGMA integrity_check");
    const present = new Set(
      (await selectRows<{ title: string }>(call, "SELECT title FROM tasks")).map((r) => r.title),
    );
    await killed(child);
    const lost = [...acknowledged].filter((title) => !present.has(title)).length;
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    console.log(
      `crash loop: ${ROUNDS} SIGKILLs, ${attempted} writes sent, ${acknowledged.size} acknowledged, ` +
        `${lost} lost, integrity_check ${check?.integrity_check}, ${seconds} s`,
    );
    if (lost > 0 || check?.integrity_check !== "ok") process.exitCode = 1;
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exit(1);
});
