import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ThemeProvider } from "./theme";
import { ThemeToggle } from "./theme-toggle";

function prefer(dark: boolean) {
  vi.stubGlobal(
    "matchMedia",
    vi.fn((query: string) => ({
      matches: dark && query === "(prefers-color-scheme: dark)",
      addEventListener: () => {},
      removeEventListener: () => {},
    })),
  );
}

afterEach(() => {
  vi.unstubAllGlobals();
  document.documentElement.className = "";
});

describe("theme", () => {
  it("follows a dark system preference for System and stores the word system", async () => {
    prefer(true);
    localStorage.setItem("acrewise-ui-theme", "light");
    render(
      <ThemeProvider>
        <ThemeToggle />
      </ThemeProvider>,
    );
    expect(document.documentElement.className).toBe("light");
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Toggle theme" }));
    await user.click(screen.getByRole("menuitem", { name: "System" }));
    expect(document.documentElement.className).toBe("dark");
    expect(localStorage.getItem("acrewise-ui-theme")).toBe("system");
  });

  it("starts from system and ignores an unknown stored value", () => {
    prefer(false);
    localStorage.setItem("acrewise-ui-theme", "purple");
    render(<ThemeProvider>{null}</ThemeProvider>);
    expect(document.documentElement.className).toBe("light");
  });
});
