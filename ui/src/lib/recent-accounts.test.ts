import { beforeEach, describe, expect, it } from "vitest";
import { RECENT_ACCOUNTS_KEY, readRecentAccounts, rememberAccount } from "./recent-accounts";

describe("recent accounts", () => {
  beforeEach(() => window.localStorage.clear());

  it("keeps the newest four, each once, and nothing but name and e-mail", () => {
    for (const name of ["a", "b", "c", "d", "e"]) {
      rememberAccount({ email: `${name}@x`, fullName: name.toUpperCase() });
    }
    rememberAccount({ email: "C@X", fullName: "C", token: "secret" } as never);
    expect(readRecentAccounts().map((entry) => entry.email)).toEqual(["C@X", "e@x", "d@x", "b@x"]);
    expect(window.localStorage.getItem(RECENT_ACCOUNTS_KEY)).not.toContain("secret");
  });

  it("reads damaged storage as no accounts", () => {
    window.localStorage.setItem(RECENT_ACCOUNTS_KEY, "{not json");
    expect(readRecentAccounts()).toEqual([]);
    window.localStorage.setItem(RECENT_ACCOUNTS_KEY, JSON.stringify([{ email: 1 }, null]));
    expect(readRecentAccounts()).toEqual([]);
  });
});
