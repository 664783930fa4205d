import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SIGNED_IN_KEY, useAuthStore } from "@/state/auth-store";
import { useFarmStore } from "@/state/farm-store";
import { farmRow, installFakeHost, removeFakeHost, userRow } from "@/test/fake-host";
import { Root } from "./root";

const initialAuth = useAuthStore.getState();
const initialFarms = useFarmStore.getState();

beforeEach(() => {
  useAuthStore.setState(initialAuth, true);
  useFarmStore.setState(initialFarms, true);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  document.documentElement.className = "";
  // jsdom has no matchMedia; the toast area reads the system's scheme through it.
  vi.stubGlobal(
    "matchMedia",
    vi.fn(() => ({ matches: false, addEventListener() {}, removeEventListener() {} })),
  );
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function signedInHost(farms = [farmRow("a", { farm_type: "livestock", name: "Hill Farm" })]) {
  return installFakeHost({
    getCurrentUser: () => userRow(),
    getFarmsForUser: () => farms,
    listTasksPage: () => ({
      rows: [],
      total: 0,
      summary: { total: 0, inProgress: 0, completed: 0, overdue: 0 },
    }),
    getFarmAlertSummary: () => ({ total: 0, byKind: [] }),
    getAlertSettings: () => ({ dailyReminder: false }),
    clearUserTokens: () => null,
    "plugin:notification|is_permission_granted": () => true,
  });
}

describe("Root", () => {
  it("lands a restored session on /dashboard without showing the sign-in screen", async () => {
    signedInHost();
    localStorage.setItem(SIGNED_IN_KEY, "1");
    history.replaceState(null, "", "/");
    render(<Root />);
    expect(screen.queryByText("Sign in to your local account")).not.toBeInTheDocument();
    // The shell and the screen load with their routes; the first visit waits for their code.
    expect(
      await screen.findByRole("heading", { name: "Dashboard" }, { timeout: 15_000 }),
    ).toBeInTheDocument();
    expect(location.pathname).toBe("/dashboard");
    expect(await screen.findByRole("link", { name: "Livestock" })).toBeInTheDocument();
    expect(screen.queryByRole("link", { name: "Crops" })).not.toBeInTheDocument();
    expect(screen.getByRole("combobox", { name: "Current farm" })).toHaveTextContent("Hill Farm");
    expect(screen.getByRole("banner")).toHaveTextContent("Hill Farm");
    expect(within(screen.getByRole("banner")).getByText("OWNER")).toBeInTheDocument();
  }, 30_000);

  it("sends everyone else to /login", async () => {
    installFakeHost({ getCurrentUser: () => null });
    history.replaceState(null, "", "/");
    render(<Root />);
    expect(await screen.findByText("Sign in to your local account")).toBeInTheDocument();
    expect(location.pathname).toBe("/login");
  });

  it("shows the sign-in form before the session is read after a signed-out run", async () => {
    let answer: ((row: unknown) => void) | undefined;
    const host = signedInHost();
    // Only the start's read is held back; later reads answer at once.
    host.on("getCurrentUser", () =>
      answer ? userRow() : new Promise((resolve) => (answer = resolve)),
    );
    history.replaceState(null, "", "/");
    render(<Root />);
    expect(await screen.findByRole("form", { name: "Sign In" })).toBeInTheDocument();
    expect(screen.getByLabelText("Email")).toBeEnabled();
    // A session the start finds after all still lands on the dashboard.
    answer?.(userRow());
    expect(
      await screen.findByRole("heading", { name: "Dashboard" }, { timeout: 10_000 }),
    ).toBeInTheDocument();
    expect(location.pathname).toBe("/dashboard");
  });

  it("shows nothing for an unknown address", async () => {
    installFakeHost({ getCurrentUser: () => null });
    history.replaceState(null, "", "/no-such-page");
    const { container } = render(<Root />);
    await waitFor(() => expect(useAuthStore.getState().isLoading).toBe(false));
    expect(location.pathname).toBe("/no-such-page");
    expect(container.textContent).toBe("");
  });

  it("signs out from the user menu back to the sign-in screen", async () => {
    signedInHost();
    history.replaceState(null, "", "/farms");
    render(<Root />);
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "User menu" }, { timeout: 10_000 }));
    expect(screen.getByText("ama@example.com")).toBeInTheDocument();
    await user.click(screen.getByRole("menuitem", { name: "Sign out" }));
    expect(await screen.findByText("Sign in to your local account")).toBeInTheDocument();
    expect(location.pathname).toBe("/login");
  });

  it("applies and stores the chosen theme", async () => {
    installFakeHost({ getCurrentUser: () => null });
    history.replaceState(null, "", "/login");
    render(<Root />);
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Toggle theme" }));
    await user.click(screen.getByRole("menuitem", { name: "Dark" }));
    expect(document.documentElement).toHaveClass("dark");
    expect(localStorage.getItem("acrewise-ui-theme")).toBe("dark");
  });
});
