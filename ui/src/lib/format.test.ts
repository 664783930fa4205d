import { describe, expect, it } from "vitest";
import {
  currencySymbol,
  formatAmount,
  formatCurrency,
  formatAreaTotal,
  formatDisplayDate,
  formatQuantity,
  humanize,
} from "./format";

describe("formatCurrency", () => {
  it.each([
    [1234.5, "USD", "$1,234.50"],
    [0, "EUR", "€0.00"],
    [-12.345, "GBP", "-£12.35"],
    [1234.5, "CUSTOM:XYZ", "XYZ 1,234.50"],
    [1234.5, "CUSTOM:", "1,234.50"],
    [99, "NOT-A-CODE", "NOT-A-CODE 99.00"],
    [Number.NaN, "USD", "$0.00"],
    ["12.5", "USD", "$12.50"],
    [null, "USD", "$0.00"],
  ] as const)("formats %s in %s as %s", (value, currency, expected) => {
    expect(formatCurrency(value, currency)).toBe(expected);
  });

  it("defaults to the cedi and never throws on an empty code", () => {
    expect(formatCurrency(5)).toBe(formatCurrency(5, "GHS"));
    expect(formatCurrency(5, "")).toBe(formatCurrency(5, "GHS"));
    expect(formatCurrency(5, "GHS")).toMatch(/5\.00$/);
  });
});

describe("figures without residue", () => {
  it.each([
    [3.3000000000000003, "acres", "3.3 acres"],
    [0.1 + 0.2 - 0.3, "kg", "0 kg"],
    [5.551115123125783e-17, "kg", "0 kg"],
    [1234567.891234, undefined, "1,234,567.891"],
    [-0.0001, "kg", "0 kg"],
    [1e21, "kg", "1,000,000,000,000,000,000,000 kg"],
  ] as const)("shows the quantity %s %s as %s", (value, unit, expected) => {
    expect(formatQuantity(value, unit)).toBe(expected);
  });

  it("shows areas with two decimals and real currencies behind a custom code", () => {
    expect(formatAreaTotal(12.3456, "ha")).toBe("12.35 ha");
    expect(formatCurrency(1234.5, "CUSTOM:KES")).toMatch(/^KES\s1,234\.50$/);
    expect(formatCurrency(1234.5, "CUSTOM:KES")).toBe(formatCurrency(1234.5, "KES"));
  });
});

describe("small formatters", () => {
  it("formats amounts with two decimals and separators", () => {
    expect(formatAmount(1234567.891)).toBe("1,234,567.89");
    expect(formatAmount(undefined)).toBe("0.00");
  });

  it("maps known currency symbols and leaves others alone", () => {
    expect(["USD", "EUR", "GBP", "GHS", "NGN", "JPY", "CUSTOM:KES"].map(currencySymbol)).toEqual([
      "$",
      "€",
      "£",
      "₵",
      "₦",
      "JPY",
      "KES",
    ]);
  });

  it("shows calendar days as the same day and keeps unreadable text", () => {
    expect(formatDisplayDate("2026-01-05")).toBe("Jan 5, 2026");
    expect(formatDisplayDate("2025-12-31")).toBe("Dec 31, 2025");
    expect(formatDisplayDate("2026-02-30")).toBe("2026-02-30");
    expect(formatDisplayDate("soon")).toBe("soon");
    expect(formatDisplayDate(null)).toBe("");
  });

  it("replaces every underscore", () => {
    expect(humanize("in_progress_now")).toBe("in progress now");
    expect(humanize(undefined)).toBe("");
  });
});
