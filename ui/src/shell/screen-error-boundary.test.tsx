import { render, screen } from "@testing-library/react";
import { lazy, Suspense } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { ScreenErrorBoundary } from "./screen-error-boundary";

afterEach(() => vi.restoreAllMocks());

it("shows why a screen's code did not load, with a way to reload, instead of nothing", async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const Gone = lazy(() =>
    Promise.reject(new TypeError("Failed to fetch dynamically imported module: /assets/a-1.js")),
  );
  render(
    <ScreenErrorBoundary>
      <Suspense fallback="loading">
        <Gone />
      </Suspense>
    </ScreenErrorBoundary>,
  );
  expect(await screen.findByText("This screen could not be shown")).toBeInTheDocument();
  expect(screen.getByText(/Failed to fetch dynamically imported module/)).toBeInTheDocument();
  expect(screen.getByRole("button", { name: "Reload" })).toBeInTheDocument();
});
