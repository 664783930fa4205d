import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { StartupState } from "@/lib/db";
import { installFakeHost, removeFakeHost } from "@/test/fake-host";
import { StartupGate } from "./startup-gate";

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("StartupGate", () => {
  it("shows the update's progress while an older file is brought up to date, then its failure", async () => {
    let answer: ((state: StartupState) => void) | undefined;
    const host = installFakeHost({
      getStartupState: () => new Promise((resolve) => (answer = resolve)),
    });
    let done = 12_000;
    host.on("getUpgradeProgress", () => ({ active: true, unit: "sales", done, total: 20_000 }));
    render(
      <StartupGate>
        <p>Sign in</p>
      </StartupGate>,
    );
    // A start that answers within a second never shows it.
    expect(screen.getByText("Sign in")).toBeInTheDocument();
    expect(host.namesCalled()).not.toContain("getUpgradeProgress");

    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(
      await screen.findByText("Updating your records to this version… 12,000 of 20,000 sales"),
    ).toBeInTheDocument();
    expect(screen.getByRole("progressbar", { name: "Updating your records" })).toHaveAttribute(
      "aria-valuenow",
      "12000",
    );
    done = 19_500;
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(await screen.findByText(/19,500 of 20,000 sales/)).toBeInTheDocument();

    const message = "Ploverly could not update your records to this version: step 25 failed.";
    await act(async () => answer?.({ mode: "upgradeFailed", message }));
    expect(
      await screen.findByRole("heading", {
        name: "Your records could not be updated to this version",
      }),
    ).toBeInTheDocument();
    expect(screen.getByText(message)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Try again" })).toBeInTheDocument();
    expect(screen.queryByRole("progressbar")).not.toBeInTheDocument();
  });
});
