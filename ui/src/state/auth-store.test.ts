import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, removeFakeHost, userRow } from "@/test/fake-host";
import type { UserRow } from "@/lib/db";
import { SIGNED_IN_KEY, toSessionUser, useAuthStore } from "./auth-store";

const initial = useAuthStore.getState();

beforeEach(() => {
  useAuthStore.setState(initial, true);
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

describe("AuthStore", () => {
  it("signs in with a fresh token and keeps the row's earlier updatedAt", async () => {
    const host = installFakeHost({
      verifyUserCredentials: () => true,
      getUserByEmail: () => userRow({ token: null, updated_at: "before" }),
      setUserSessionToken: () => "fresh-token",
    });
    await useAuthStore.getState().login("ama@example.com", "secret1");
    const { user, token, isLoading } = useAuthStore.getState();
    expect(token).toBe("fresh-token");
    expect(user).toEqual({
      id: "user-1",
      email: "ama@example.com",
      fullName: "Ama Mensah",
      languagePref: "en",
      token: "fresh-token",
      createdAt: "2026-01-01T00:00:00.000Z",
      updatedAt: "before",
    });
    expect(user).not.toHaveProperty("password_hash");
    expect(isLoading).toBe(false);
    expect(host.calls[0].args).toEqual({ email: "ama@example.com", password: "secret1" });
  });

  type Handlers = Record<string, (args: Record<string, unknown>) => unknown>;
  it.each<[string, Handlers, string]>([
    ["wrong credentials", { verifyUserCredentials: () => false }, "Invalid email or password"],
    [
      "a vanished account",
      { verifyUserCredentials: () => true, getUserByEmail: () => null },
      "User not found",
    ],
    [
      "a database failure",
      {
        verifyUserCredentials: (): never => {
          throw "error returned from database: (code: 5) database is locked";
        },
      },
      "error returned from database: (code: 5) database is locked",
    ],
  ])("passes on %s and ends signed out", async (_case, handlers, message) => {
    installFakeHost(handlers);
    await expect(useAuthStore.getState().login("a@b.c", "pw")).rejects.toThrow(message);
    expect(useAuthStore.getState()).toMatchObject({ user: null, token: null, isLoading: false });
  });

  it("registers a signed-in account and reports a taken email", async () => {
    installFakeHost({
      createLocalUser: ({ email, fullName }) =>
        userRow({ email, full_name: fullName, token: "t-new" }),
    });
    await useAuthStore.getState().register("kofi@example.com", "secret1", "Kofi Boateng");
    expect(useAuthStore.getState().user).toMatchObject({
      fullName: "Kofi Boateng",
      languagePref: "en",
      token: "t-new",
    });

    useAuthStore.setState(initial, true);
    installFakeHost({
      createLocalUser: () => {
        throw "An account with this email already exists";
      },
    });
    await expect(useAuthStore.getState().register("kofi@example.com", "x", "K")).rejects.toThrow(
      "An account with this email already exists",
    );
    expect(useAuthStore.getState()).toMatchObject({ user: null, isLoading: false });
  });

  it("holds the guard for the session read only when someone was signed in last time", async () => {
    const cases = [
      { marked: true, row: userRow(), waits: true, markAfter: true },
      { marked: false, row: userRow(), waits: false, markAfter: true },
      { marked: true, row: null, waits: true, markAfter: false },
      { marked: false, row: null, waits: false, markAfter: false },
      // A read that fails says nothing about the session: the mark stays as it was.
      { marked: true, row: "fails", waits: true, markAfter: true },
    ];
    vi.spyOn(console, "error").mockImplementation(() => {});
    for (const { marked, row, waits, markAfter } of cases) {
      useAuthStore.setState(initial, true);
      if (marked) localStorage.setItem(SIGNED_IN_KEY, "1");
      else localStorage.removeItem(SIGNED_IN_KEY);
      let answer!: () => void;
      installFakeHost({
        getCurrentUser: () =>
          new Promise((resolve, reject) => {
            answer = () => (row === "fails" ? reject("broken") : resolve(row));
          }),
      });
      const restoring = useAuthStore.getState().initializeAuth();
      expect(useAuthStore.getState().isLoading, JSON.stringify({ marked, row })).toBe(waits);
      await vi.waitFor(() => expect(answer).toBeDefined());
      answer();
      await restoring;
      const { user, isLoading } = useAuthStore.getState();
      expect(isLoading).toBe(false);
      expect(user?.email ?? null).toBe(row && row !== "fails" ? "ama@example.com" : null);
      expect(localStorage.getItem(SIGNED_IN_KEY) !== null, JSON.stringify({ marked, row })).toBe(
        markAfter,
      );
    }
  });

  it("keeps a sign-in made while the session was still being read", async () => {
    localStorage.removeItem(SIGNED_IN_KEY);
    let answer!: (row: unknown) => void;
    installFakeHost({
      getCurrentUser: () => new Promise((resolve) => (answer = resolve)),
      verifyUserCredentials: () => true,
      getUserByEmail: () => userRow({ token: null }),
      setUserSessionToken: () => "fresh-token",
    });
    const restoring = useAuthStore.getState().initializeAuth();
    await useAuthStore.getState().login("ama@example.com", "secret1");
    answer(null);
    await restoring;
    expect(useAuthStore.getState()).toMatchObject({ token: "fresh-token", isLoading: false });
    expect(localStorage.getItem(SIGNED_IN_KEY)).toBe("1");

    await useAuthStore.getState().logout();
    expect(localStorage.getItem(SIGNED_IN_KEY)).toBeNull();
  });

  it("restores only a user that holds a token", async () => {
    installFakeHost({ getCurrentUser: () => userRow({ token: "kept" }) });
    await useAuthStore.getState().initializeAuth();
    expect(useAuthStore.getState()).toMatchObject({ token: "kept", isLoading: false });
    expect(useAuthStore.getState().user?.email).toBe("ama@example.com");

    useAuthStore.setState(initial, true);
    installFakeHost({ getCurrentUser: () => null });
    await useAuthStore.getState().initializeAuth();
    expect(useAuthStore.getState()).toMatchObject({ user: null, isLoading: false });

    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeHost({
      getCurrentUser: () => {
        throw "broken";
      },
    });
    await useAuthStore.getState().initializeAuth();
    expect(useAuthStore.getState()).toMatchObject({ user: null, isLoading: false });
    expect(log).toHaveBeenCalledWith("Failed to initialize auth:", expect.any(Error));
  });

  it("signs out locally even when the database refuses", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    useAuthStore.setState({ user: toSessionUser(userRow() as UserRow), token: "t" });
    installFakeHost({
      clearUserTokens: () => {
        throw "disk I/O error";
      },
    });
    await useAuthStore.getState().logout();
    expect(useAuthStore.getState()).toMatchObject({ user: null, token: null });
    expect(log).toHaveBeenCalledWith(
      "Logout error:",
      expect.objectContaining({ message: "disk I/O error" }),
    );
  });

  it("refreshes from the database, keeping the token when the row has none", async () => {
    const host = installFakeHost({
      getUserByEmail: () => userRow({ full_name: "New", token: null }),
    });
    await useAuthStore.getState().refreshUser();
    expect(host.calls).toHaveLength(0);

    useAuthStore.setState({ user: toSessionUser(userRow() as UserRow), token: "mine" });
    await useAuthStore.getState().refreshUser();
    expect(useAuthStore.getState().user?.fullName).toBe("New");
    expect(useAuthStore.getState().token).toBe("mine");
  });

  it("names the signed-in account in its calls and signs out here when another account took over", async () => {
    const host = installFakeHost({
      verifyUserCredentials: () => true,
      getUserByEmail: () => userRow(),
      setUserSessionToken: () => "fresh-token",
      getFarmSummary: () => {
        throw "Another account signed in on this computer";
      },
    });
    await useAuthStore.getState().login("ama@example.com", "secret1");
    // The notices are read as the account just signed in.
    const invokeMock = window.__ploverlyIpc?.invoke as unknown as { mock: { calls: unknown[][] } };
    const notices = invokeMock.mock.calls.find(
      (call) => call[0] === "plugin:data|takeAccountNotices",
    );
    expect(notices?.[2]).toBe("user-1");
    const { invoke } = await import("@/lib/ipc");
    await expect(invoke("plugin:data|getFarmSummary", { farmId: "f" })).rejects.toThrow(
      "Another account signed in on this computer",
    );
    const state = useAuthStore.getState();
    expect(state.user).toBeNull();
    expect(state.signedOutNotice).toBe("Another account signed in on this computer");
    // The other account's session is left alone: nothing signs it out.
    expect(host.namesCalled()).not.toContain("clearUserTokens");
    expect(localStorage.getItem(SIGNED_IN_KEY)).toBeNull();
  });
});
