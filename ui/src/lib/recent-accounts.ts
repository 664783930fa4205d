// The last few accounts signed in on this computer, offered by name on the sign-in screen so
// switching person is quick. Only names and e-mail addresses are kept, never a secret.
export const RECENT_ACCOUNTS_KEY = "recent_accounts";
const KEEP = 4;

export interface RecentAccount {
  email: string;
  fullName: string;
}

export function readRecentAccounts(): RecentAccount[] {
  try {
    const parsed: unknown = JSON.parse(window.localStorage.getItem(RECENT_ACCOUNTS_KEY) ?? "[]");
    if (!Array.isArray(parsed)) return [];
    return parsed
      .filter(
        (entry): entry is RecentAccount =>
          typeof entry === "object" &&
          entry !== null &&
          typeof (entry as RecentAccount).email === "string" &&
          typeof (entry as RecentAccount).fullName === "string",
      )
      .map(({ email, fullName }) => ({ email, fullName }))
      .slice(0, KEEP);
  } catch {
    return [];
  }
}

/** Puts the account first, once, keeping the newest few. */
export function rememberAccount(account: RecentAccount): void {
  const others = readRecentAccounts().filter(
    (entry) => entry.email.toLowerCase() !== account.email.toLowerCase(),
  );
  const next = [{ email: account.email, fullName: account.fullName }, ...others].slice(0, KEEP);
  try {
    window.localStorage.setItem(RECENT_ACCOUNTS_KEY, JSON.stringify(next));
  } catch {
    // Without storage the sign-in screen simply offers no recent accounts.
  }
}
