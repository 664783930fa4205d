import { act, render } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ThemeProvider } from "./theme";
import { Toaster } from "./toaster";

afterEach(() => {
  vi.unstubAllGlobals();
  document.documentElement.className = "";
});

describe("Toaster", () => {
  it("follows the system's scheme even when the app's theme is dark", async () => {
    vi.stubGlobal(
      "matchMedia",
      vi.fn(() => ({ matches: false, addEventListener() {}, removeEventListener() {} })),
    );
    localStorage.setItem("acrewise-ui-theme", "dark");
    const { container } = render(
      <ThemeProvider>
        <Toaster />
      </ThemeProvider>,
    );
    expect(document.documentElement).toHaveClass("dark");
    act(() => {
      toast.success("Farm created successfully!");
    });
    const area = await vi.waitFor(() => {
      const found = container.ownerDocument.querySelector("[data-sonner-toaster]");
      if (!found) throw new Error("no toast area yet");
      return found;
    });
    expect(area).toHaveAttribute("data-sonner-theme", "light");
    expect(area).toHaveAttribute("data-y-position", "bottom");
    expect(area).toHaveAttribute("data-x-position", "right");
  });
});
