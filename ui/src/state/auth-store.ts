// Who is signed in. A session survives a restart because the user's row in the database
// carries a token; the page only remembers whether someone was signed in when it last ran.
import { create } from "zustand";
import { db, type UserRow } from "@/lib/db";
import { OTHER_ACCOUNT_ERROR, onOtherAccountSignedIn, setCallAccount } from "@/lib/ipc";
import { rememberAccount } from "@/lib/recent-accounts";

// Set while someone is signed in. Without it the sign-in form shows at once instead of waiting
// for the database to open (or, on a first start, to be created) just to learn nobody is.
export const SIGNED_IN_KEY = "ploverly-signed-in";

function rememberSignedIn(signedIn: boolean): void {
  try {
    if (signedIn) localStorage.setItem(SIGNED_IN_KEY, "1");
    else localStorage.removeItem(SIGNED_IN_KEY);
  } catch {
    // Storage refused: the next start waits for the session read, as it would without the mark.
  }
}

function wasSignedIn(): boolean {
  try {
    return localStorage.getItem(SIGNED_IN_KEY) !== null;
  } catch {
    return true;
  }
}

export interface SessionUser {
  id: string;
  email: string;
  fullName: string;
  languagePref: string;
  token: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface AuthState {
  user: SessionUser | null;
  token: string | null;
  isLoading: boolean;
  /** A recovery code to show once before any screen, or null. */
  recoveryCode: string | null;
  /** The account signed in with a password today's rules refuse and must set another first. */
  mustChangePassword: boolean;
  /** Why the page went back to the sign-in on its own (another account signed in), or null. */
  signedOutNotice: string | null;
  dismissRecoveryCode: () => void;
  passwordChanged: () => void;
  login: (email: string, password: string) => Promise<void>;
  register: (email: string, password: string, fullName: string) => Promise<void>;
  logout: () => Promise<void>;
  setLoading: (loading: boolean) => void;
  initializeAuth: () => Promise<void>;
  refreshUser: () => Promise<void>;
}

/** The camelCase session record of a user row; the password hash stays behind. */
export function toSessionUser(row: UserRow): SessionUser {
  return {
    id: row.id,
    email: row.email,
    fullName: row.full_name,
    languagePref: row.language_pref,
    token: row.token,
    createdAt: row.created_at,
    updatedAt: row.updated_at,
  };
}

/**
 * The signed-in account's notices. A failure here must not undo a sign-in that succeeded: the
 * next start asks again.
 */
async function accountNotices(): Promise<Pick<AuthState, "recoveryCode" | "mustChangePassword">> {
  try {
    const notices = await db.takeAccountNotices();
    return {
      recoveryCode: notices.recovery_code,
      mustChangePassword: notices.must_change_password,
    };
  } catch (error) {
    console.error("Failed to load account notices:", error);
    return { recoveryCode: null, mustChangePassword: false };
  }
}

export const useAuthStore = create<AuthState>()((set, get) => ({
  user: null,
  token: null,
  isLoading: false,
  recoveryCode: null,
  mustChangePassword: false,
  signedOutNotice: null,

  dismissRecoveryCode: () => set({ recoveryCode: null }),
  passwordChanged: () => set({ mustChangePassword: false }),

  login: async (email, password) => {
    set({ isLoading: true });
    try {
      if (!(await db.verifyUserCredentials(email, password))) {
        throw new Error("Invalid email or password");
      }
      const row = await db.getUserByEmail(email);
      if (!row) throw new Error("User not found");
      const token = await db.setUserSessionToken(row.id);
      // From here on every call names the account just signed in.
      setCallAccount(row.id);
      const notices = await accountNotices();
      rememberSignedIn(true);
      set({
        user: { ...toSessionUser(row), token },
        token,
        isLoading: false,
        signedOutNotice: null,
        ...notices,
      });
      rememberAccount({ email: row.email, fullName: row.full_name });
    } catch (error) {
      set({ isLoading: false });
      throw error;
    }
  },

  register: async (email, password, fullName) => {
    set({ isLoading: true });
    try {
      const row = await db.createLocalUser(email, password, fullName);
      setCallAccount(row.id);
      rememberSignedIn(true);
      set({
        signedOutNotice: null,
        user: toSessionUser(row),
        token: row.token || null,
        isLoading: false,
        recoveryCode: row.recovery_code ?? null,
        mustChangePassword: false,
      });
      rememberAccount({ email: row.email, fullName: row.full_name });
    } catch (error) {
      set({ isLoading: false });
      throw error;
    }
  },

  logout: async () => {
    try {
      await db.clearUserTokens();
    } catch (error) {
      console.error("Logout error:", error);
    }
    rememberSignedIn(false);
    set({ user: null, token: null, recoveryCode: null, mustChangePassword: false });
  },

  setLoading: (loading) => set({ isLoading: loading }),

  initializeAuth: async () => {
    // Only a page that had someone signed in holds the guard until the session is read.
    const waits = wasSignedIn();
    if (waits) set({ isLoading: true });
    let restored: SessionUser | null = null;
    let read = false;
    try {
      const row = await db.getCurrentUser();
      if (row && row.token) restored = toSessionUser(row);
      read = true;
    } catch (error) {
      console.error("Failed to initialize auth:", error);
    }
    // A sign-in made on the form while the session was being read wins.
    if (read && get().user === null) {
      rememberSignedIn(restored !== null);
      if (restored) {
        setCallAccount(restored.id);
        const notices = await accountNotices();
        if (get().user === null) set({ user: restored, token: restored.token, ...notices });
        else setCallAccount(get().user?.id ?? null);
      }
    }
    if (waits) set({ isLoading: false });
  },

  refreshUser: async () => {
    const { user, token } = get();
    if (!user?.email) return;
    try {
      const row = await db.getUserByEmail(user.email);
      if (row) set({ user: toSessionUser(row), token: row.token || token });
    } catch (error) {
      console.error("Failed to refresh user:", error);
    }
  },
}));

// Every call names the account the page shows; a sign-in elsewhere on this computer makes the
// host refuse them, and the page goes back to the sign-in without touching the other session.
useAuthStore.subscribe((state, previous) => {
  if (state.user?.id !== previous.user?.id) setCallAccount(state.user?.id ?? null);
});
onOtherAccountSignedIn(() => {
  rememberSignedIn(false);
  useAuthStore.setState({
    user: null,
    token: null,
    recoveryCode: null,
    mustChangePassword: false,
    signedOutNotice: OTHER_ACCOUNT_ERROR,
  });
});
