// Calls the running binary's /ipc endpoint from the test process, the way the page does, to
// prepare data the interface cannot create (shared farms) and to read back what it stored.
export const DATABASE = "sqlite:acrewise.db";

export type HostCall = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export function hostCall(launchUrl: string): HostCall {
  const url = new URL(launchUrl);
  const token = new URLSearchParams(url.hash.slice(1)).get("token") ?? "";
  return async <T>(cmd: string, args: Record<string, unknown> = {}) => {
    const response = await fetch(`${url.origin}/ipc`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Ploverly-Token": token },
      body: JSON.stringify({ cmd, args }),
    });
    const body = (await response.json()) as { result?: T; error?: string };
    if (!response.ok || body.error !== undefined) {
      throw new Error(body.error ?? `HTTP ${response.status}`);
    }
    return body.result as T;
  };
}

/** Rows of one SELECT on the application's database. */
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
