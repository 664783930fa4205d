import { readFileSync } from "node:fs";
import { render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it } from "vitest";
import { SignInScreen } from "@/screens/accounts/sign-in-screen";
import { SIGNED_IN_KEY } from "@/state/auth-store";
import { AppRoutes } from "./routes";
import { renderSignInShell } from "./sign-in-shell";
import { THEME_STORAGE_KEY } from "./theme";

function putShell(): HTMLElement {
  const shell = document.createElement("div");
  shell.id = "sign-in-shell";
  shell.innerHTML = renderSignInShell();
  document.body.append(shell);
  return shell;
}

afterEach(() => document.getElementById("sign-in-shell")?.remove());

describe("the static sign-in form", () => {
  it("takes typing at once, and nothing in it acts before the screen takes over", () => {
    const shell = putShell();
    expect(shell.querySelector('form[aria-label="Sign In"]')).not.toBeNull();
    const inputs = [...shell.querySelectorAll("input")];
    expect(inputs.map((input) => [input.type, input.disabled])).toEqual([
      ["email", false],
      ["password", false],
    ]);
    const buttons = [...shell.querySelectorAll("button")];
    expect(buttons.length).toBeGreaterThan(0);
    expect(buttons.every((button) => button.disabled)).toBe(true);
  });

  it("hands what was typed and the focus over to the screen, then goes", () => {
    const shell = putShell();
    const [email, password] = [...shell.querySelectorAll("input")];
    email.value = "ama@example.com";
    password.value = "half-typ";
    password.focus();

    render(
      <MemoryRouter initialEntries={["/login"]}>
        <SignInScreen />
      </MemoryRouter>,
    );
    expect(document.getElementById("sign-in-shell")).toBeNull();
    expect(screen.getByLabelText("Email")).toHaveValue("ama@example.com");
    expect(screen.getByLabelText("Password")).toHaveValue("half-typ");
    expect(screen.getByLabelText("Password")).toHaveFocus();
  });

  it("goes at an address that shows no screen, rather than waiting forever", () => {
    putShell();
    render(
      <MemoryRouter initialEntries={["/no/such/screen"]}>
        <AppRoutes />
      </MemoryRouter>,
    );
    expect(document.getElementById("sign-in-shell")).toBeNull();
  });

  it("the early script reads the keys the interface writes", () => {
    const boot = readFileSync("public/boot.js", "utf8");
    expect(boot).toContain(`"${THEME_STORAGE_KEY}"`);
    expect(boot).toContain(`"${SIGNED_IN_KEY}"`);
  });
});
