// Presentation helpers shared by every screen. None of them throws: a value they cannot read is
// shown as plainly as possible instead of breaking the screen that shows it.
import { parseDisplayDate } from "./dates";

// A custom currency (or schedule) is stored as this prefix and the text the user typed.
export const CUSTOM_PREFIX = "CUSTOM:";

const amountFormat = new Intl.NumberFormat("en-US", {
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

const currencyFormats = new Map<string, Intl.NumberFormat | null>();

function currencyFormat(code: string): Intl.NumberFormat | null {
  if (!currencyFormats.has(code)) {
    let format: Intl.NumberFormat | null;
    try {
      format = new Intl.NumberFormat("en-US", { style: "currency", currency: code });
    } catch {
      format = null;
    }
    currencyFormats.set(code, format);
  }
  return currencyFormats.get(code) ?? null;
}

function finite(value: number | string | null | undefined): number {
  const number = typeof value === "string" ? Number(value) : (value ?? 0);
  return Number.isFinite(number) ? number : 0;
}

/** Two decimals with thousands separators: 1234.5 -> "1,234.50". */
export function formatAmount(value: number | string | null | undefined): string {
  return amountFormat.format(finite(value));
}

/**
 * US-English currency text for a farm's currency setting. A user-typed code is stored as
 * "CUSTOM:XYZ" and shown as "XYZ 1,234.50"; so is any code the platform does not know.
 */
export function formatCurrency(
  value: number | string | null | undefined,
  currency: string | null | undefined = "GHS",
): string {
  const code = (currency ?? "").trim() || "GHS";
  if (code.startsWith(CUSTOM_PREFIX)) {
    const custom = code.slice(CUSTOM_PREFIX.length).trim();
    return custom ? `${custom} ${formatAmount(value)}` : formatAmount(value);
  }
  const format = currencyFormat(code);
  return format ? format.format(finite(value)) : `${code} ${formatAmount(value)}`;
}

const SYMBOLS: Record<string, string> = {
  USD: "$",
  EUR: "€",
  GBP: "£",
  GHS: "₵",
  NGN: "₦",
};

/** "USD" -> "$", ...; any other code (or the code inside "CUSTOM:") is returned as is. */
export function currencySymbol(currency: string | null | undefined): string {
  const code = currency ?? "";
  if (code.startsWith(CUSTOM_PREFIX)) return code.slice(CUSTOM_PREFIX.length);
  return SYMBOLS[code] ?? code;
}

const displayDateFormat = new Intl.DateTimeFormat("en-US", {
  month: "short",
  day: "numeric",
  year: "numeric",
});

/**
 * "Jan 5, 2026". A calendar date (YYYY-MM-DD) is shown as that same day; a timestamp in local
 * time. Unreadable input is returned unchanged.
 */
export function formatDisplayDate(value: string | Date | null | undefined): string {
  if (value === null || value === undefined || value === "") return "";
  const date = parseDisplayDate(value);
  return date ? displayDateFormat.format(date) : String(value);
}

/** Code words shown to people: "in_progress" -> "in progress". */
export function humanize(value: string | null | undefined): string {
  return (value ?? "").replaceAll("_", " ");
}
