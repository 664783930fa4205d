import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ThemeProvider } from "@/shell/theme";
import { useAuthStore } from "@/state/auth-store";
import { installFakeHost, removeFakeHost, userRow } from "@/test/fake-host";
import { SignInScreen } from "./sign-in-screen";

const initial = useAuthStore.getState();

function renderScreen() {
  render(
    <ThemeProvider>
      <MemoryRouter initialEntries={["/login"]}>
        <Routes>
          <Route path="/login" element={<SignInScreen />} />
          <Route path="/dashboard" element={<p>dashboard reached</p>} />
        </Routes>
      </MemoryRouter>
    </ThemeProvider>,
  );
}

beforeEach(() => useAuthStore.setState(initial, true));
afterEach(removeFakeHost);

async function openRegister(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole("tab", { name: "Create Account" }));
  expect(screen.getByText("Create a new local account")).toBeInTheDocument();
}

describe("SignInScreen", () => {
  it("checks the registration form in order: mismatch, length, then registers", async () => {
    const host = installFakeHost({ createLocalUser: () => userRow() });
    const user = userEvent.setup();
    renderScreen();
    await openRegister(user);
    await user.type(screen.getByLabelText("Full Name"), "Ama Mensah");
    await user.type(screen.getByLabelText("Email"), "ama@example.com");
    await user.type(screen.getByLabelText("Password"), "abc");
    await user.type(screen.getByLabelText("Confirm Password"), "abd");
    await user.click(screen.getByRole("button", { name: "Create Account" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Passwords do not match");

    await user.clear(screen.getByLabelText("Password"));
    await user.type(screen.getByLabelText("Password"), "abcdefg");
    await user.clear(screen.getByLabelText("Confirm Password"));
    await user.type(screen.getByLabelText("Confirm Password"), "abcdefg");
    await user.click(screen.getByRole("button", { name: "Create Account" }));
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Password must be at least 8 characters long",
    );
    expect(host.calls).toHaveLength(0);

    await user.type(screen.getByLabelText("Password"), "x");
    await user.type(screen.getByLabelText("Confirm Password"), "x");
    await user.click(screen.getByRole("button", { name: "Create Account" }));
    expect(await screen.findByText("dashboard reached")).toBeInTheDocument();
    expect(host.calls[0].args).toEqual({
      email: "ama@example.com",
      password: "abcdefgx",
      fullName: "Ama Mensah",
    });
  });

  it("shows the store's refusal, hides it on switching mode and keeps typed values", async () => {
    installFakeHost({ verifyUserCredentials: () => false });
    const user = userEvent.setup();
    renderScreen();
    await user.type(screen.getByLabelText("Email"), "Ama@Example.com");
    await user.type(screen.getByLabelText("Password"), "wrong ");
    await user.click(screen.getByRole("button", { name: "Sign In" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Invalid email or password");

    await user.click(screen.getByRole("button", { name: "Create one" }));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(screen.getByLabelText("Email")).toHaveValue("Ama@Example.com");
  });

  it("asks for every field when the browser's own check is bypassed", () => {
    installFakeHost();
    renderScreen();
    fireEvent.submit(screen.getByRole("form", { name: "Sign In" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Please fill in all fields");
  });

  it("disables the form while the store is busy", () => {
    useAuthStore.setState({ isLoading: true });
    renderScreen();
    expect(screen.getByRole("button", { name: "Signing in…" })).toBeDisabled();
    expect(screen.getByLabelText("Email")).toBeDisabled();
    expect(screen.getByLabelText("Password")).toBeDisabled();
  });

  it("counts down the wait the host asks for after repeated failures and holds the button", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      installFakeHost({
        verifyUserCredentials: () => {
          throw "Too many failed attempts. Wait 2 seconds and try again.";
        },
      });
      const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
      renderScreen();
      await user.type(screen.getByLabelText("Email"), "ama@example.com");
      await user.type(screen.getByLabelText("Password"), "Wrong#pass1");
      await user.click(screen.getByRole("button", { name: "Sign In" }));
      expect(await screen.findByRole("alert")).toHaveTextContent("Wait 2 seconds");
      expect(screen.getByRole("button", { name: "Sign In" })).toBeDisabled();
      await act(async () => {
        vi.advanceTimersByTime(1000);
      });
      expect(screen.getByRole("alert")).toHaveTextContent("Wait 1 second and try again");
      await act(async () => {
        vi.advanceTimersByTime(1000);
      });
      expect(screen.getByRole("button", { name: "Sign In" })).toBeEnabled();
    } finally {
      vi.useRealTimers();
    }
  });

  it("says why it came back when another account signed in on this computer", () => {
    installFakeHost();
    useAuthStore.setState({ signedOutNotice: "Another account signed in on this computer" });
    renderScreen();
    expect(screen.getByRole("status")).toHaveTextContent(
      "Another account signed in on this computer",
    );
  });
});
