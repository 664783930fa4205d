// Calls the running binary's /ipc endpoint from the test process, the way the page does, to
// prepare data the interface cannot create (shared farms) and to read back what it stored.
export const DATABASE = "sqlite:acrewise.db";
/** Where the page keeps its session secret (local storage of the server's origin). */
export const SESSION_KEY = "ploverly-session";

export type HostCall = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

// Session secrets by launch URL: the launch secret works for one trade only, so whoever trades
// it first (startApp, or the first hostCall) records the session here for the others.
const sessions = new Map<string, string>();

/** Trades the launch URL's secret for the session secret, once per launch URL. */
export async function sessionFor(launchUrl: string): Promise<string> {
  const known = sessions.get(launchUrl);
  if (known !== undefined) return known;
  const url = new URL(launchUrl);
  const token = new URLSearchParams(url.hash.slice(1)).get("token") ?? "";
  const response = await fetch(`${url.origin}/ipc/session`, {
    method: "POST",
    headers: { "X-Ploverly-Token": token },
  });
  const body = (await response.json()) as { session?: string; error?: string };
  if (!response.ok || body.session === undefined) {
    throw new Error(`could not trade the launch secret: ${body.error ?? response.status}`);
  }
  sessions.set(launchUrl, body.session);
  return body.session;
}

/** Session secrets of the servers traded for so far, by port. */
export function knownSessions(): Record<string, string> {
  const byPort: Record<string, string> = {};
  for (const [launchUrl, secret] of sessions) byPort[new URL(launchUrl).port] = secret;
  return byPort;
}

export function forgetSession(launchUrl: string): void {
  sessions.delete(launchUrl);
}

export function hostCall(launchUrl: string): HostCall {
  const url = new URL(launchUrl);
  return async <T>(cmd: string, args: Record<string, unknown> = {}) => {
    const response = await fetch(`${url.origin}/ipc`, {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        "X-Ploverly-Token": await sessionFor(launchUrl),
      },
      body: JSON.stringify({ cmd, args }),
    });
    const body = (await response.json()) as { result?: T; error?: string };
    if (!response.ok || body.error !== undefined) {
      throw new Error(body.error ?? `HTTP ${response.status}`);
    }
    return body.result as T;
  };
}

/** Rows of one SELECT on the application's database (the app must run with pageSql). */
export async function selectRows<T = Record<string, unknown>>(
  call: HostCall,
  query: string,
  values: unknown[] = [],
): Promise<T[]> {
  await call("plugin:sql|load", { db: DATABASE });
  return call<T[]>("plugin:sql|select", { db: DATABASE, query, values });
}

export async function executeSql(call: HostCall, query: string, values: unknown[] = []) {
  await call("plugin:sql|load", { db: DATABASE });
  return call("plugin:sql|execute", { db: DATABASE, query, values });
}
