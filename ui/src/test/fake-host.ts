// Unit tests stand in for the host at the call channel only: the page code above it (db proxy,
// stores, screens) runs unchanged. End-to-end tests use the real binary.
import { vi } from "vitest";

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeHost {
  calls: { cmd: string; args: Record<string, unknown> }[];
  on(name: string, handler: Handler): void;
  namesCalled(): string[];
}

export function installFakeHost(handlers: Record<string, Handler> = {}): FakeHost {
  const table = new Map<string, Handler>();
  const host: FakeHost = {
    calls: [],
    on: (name, handler) => table.set(name, handler),
    namesCalled: () => host.calls.map((call) => call.cmd.replace("plugin:data|", "")),
  };
  // The root asks this before anything else; a healthy file unless a test says otherwise.
  host.on("getStartupState", () => ({ mode: "ready" }));
  host.on("getUpgradeProgress", () => ({ active: false, unit: "", done: 0, total: 0 }));
  host.on("takeAccountNotices", () => ({ must_change_password: false, recovery_code: null }));
  for (const [name, handler] of Object.entries(handlers)) host.on(name, handler);
  window.__ploverlyIpc = {
    invoke: vi.fn(async (cmd: string, args: Record<string, unknown>) => {
      host.calls.push({ cmd, args });
      const handler = table.get(cmd.replace("plugin:data|", ""));
      if (!handler) throw `unknown command ${cmd}`;
      return handler(args);
    }),
  };
  return host;
}

export function removeFakeHost(): void {
  delete window.__ploverlyIpc;
}

export const userRow = (overrides: Partial<Record<string, unknown>> = {}) => ({
  id: "user-1",
  email: "ama@example.com",
  full_name: "Ama Mensah",
  language_pref: "en",
  token: "token-1",
  password_hash: "hash",
  created_at: "2026-01-01T00:00:00.000Z",
  updated_at: "2026-01-01T00:00:00.000Z",
  ...overrides,
});

export const farmRow = (id: string, overrides: Partial<Record<string, unknown>> = {}) => ({
  id,
  name: `Farm ${id}`,
  location: null,
  description: null,
  farm_type: "crop",
  created_at: "2026-01-01T00:00:00.000Z",
  updated_at: "2026-01-01T00:00:00.000Z",
  permission_id: `perm-${id}`,
  permission_type: "OWNER",
  granted_at: "2026-01-01T00:00:00.000Z",
  is_active: 1,
  ...overrides,
});
