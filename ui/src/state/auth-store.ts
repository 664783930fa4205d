// Who is signed in. The store keeps nothing of its own between runs: a session survives a
// restart because the user's row in the database carries a token.
import { create } from "zustand";
import { db, type UserRow } from "@/lib/db";
import { rememberAccount } from "@/lib/recent-accounts";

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

export const useAuthStore = create<AuthState>()((set, get) => ({
  user: null,
  token: null,
  isLoading: false,

  login: async (email, password) => {
    set({ isLoading: true });
    try {
      if (!(await db.verifyUserCredentials(email, password))) {
        throw new Error("Invalid email or password");
      }
      const row = await db.getUserByEmail(email);
      if (!row) throw new Error("User not found");
      const token = await db.setUserSessionToken(row.id);
      set({ user: { ...toSessionUser(row), token }, token, isLoading: false });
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
      set({ user: toSessionUser(row), token: row.token || null, isLoading: false });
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
    set({ user: null, token: null });
  },

  setLoading: (loading) => set({ isLoading: loading }),

  initializeAuth: async () => {
    set({ isLoading: true });
    try {
      const row = await db.getCurrentUser();
      if (row && row.token) {
        set({ user: toSessionUser(row), token: row.token, isLoading: false });
      } else {
        set({ isLoading: false });
      }
    } catch (error) {
      console.error("Failed to initialize auth:", error);
      set({ isLoading: false });
    }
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
