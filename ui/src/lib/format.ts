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
 * The one money format of the interface: US-English currency text for a farm's currency
 * setting, two decimals with thousands separators. A user-typed code is stored as "CUSTOM:XYZ";
 * when it names a currency the platform knows it is shown as that currency, otherwise as
 * "XYZ 1,234.50" (so is any code the platform does not know). "CUSTOM:" never shows.
 */
export function formatCurrency(
  value: number | string | null | undefined,
  currency: string | null | undefined = "GHS",
): string {
  const code = currencyCode(currency);
  if (!code) return formatAmount(value);
  const format = isKnownCurrency(currency) ? currencyFormat(code.toUpperCase()) : null;
  return format ? format.format(finite(value)) : `${code} ${formatAmount(value)}`;
}

let platformCurrencies: Set<string> | null = null;

/** A stored code the platform knows as a currency; a custom one only when it names a real one. */
function isKnownCurrency(currency: string | null | undefined): boolean {
  const stored = (currency ?? "").trim() || "GHS";
  if (!stored.startsWith(CUSTOM_PREFIX)) return true;
  if (!platformCurrencies) {
    try {
      platformCurrencies = new Set(Intl.supportedValuesOf("currency"));
    } catch {
      platformCurrencies = new Set();
    }
  }
  return platformCurrencies.has(currencyCode(stored).toUpperCase());
}

/**
 * The money formatter with the choice of form: the symbol form of formatCurrency, or with
 * `code: true` the code, a space and the amount ("GHS 1,234.50", "KES 1,234.50") where a screen
 * shows codes. Two decimals and thousands separators either way.
 */
export function formatMoney(
  value: number | string | null | undefined,
  currency: string | null | undefined,
  { code = false }: { code?: boolean } = {},
): string {
  if (!code) return formatCurrency(value, currency);
  const text = currencyCode(currency);
  return text ? `${text} ${formatAmount(value)}` : formatAmount(value);
}

/** The code of a currency setting as people read it: "CUSTOM:KES" -> "KES", "" -> "GHS". */
export function currencyCode(currency: string | null | undefined): string {
  const code = (currency ?? "").trim() || "GHS";
  return code.startsWith(CUSTOM_PREFIX) ? code.slice(CUSTOM_PREFIX.length).trim() : code;
}

const quantityFormat = new Intl.NumberFormat("en-US", { maximumFractionDigits: 3 });
const areaFormat = new Intl.NumberFormat("en-US", { maximumFractionDigits: 2 });

/**
 * The one quantity format: at most three decimals, thousands separators, never an exponent
 * (3.3000000000000003 -> "3.3", 5.55e-17 -> "0"); with the unit after it when given.
 */
export function formatQuantity(
  value: number | string | null | undefined,
  unit?: string | null,
): string {
  const number = finite(value);
  // "-0" would read as a loss where nothing is left.
  const text = quantityFormat.format(number === 0 ? 0 : number).replace(/^-0$/, "0");
  return unit ? `${text} ${unit}` : text;
}

/** An area total: at most two decimals ("12.35 ha"). */
export function formatAreaTotal(value: number | string | null | undefined, unit: string): string {
  const text = areaFormat.format(finite(value)).replace(/^-0$/, "0");
  return unit ? `${text} ${unit}` : text;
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

const longDateFormat = new Intl.DateTimeFormat("en-US", {
  weekday: "long",
  month: "long",
  day: "numeric",
  year: "numeric",
});

/** "Monday, January 5, 2026": the long date of headings. */
export function formatHeadingDate(value: string | Date | null | undefined): string {
  if (value === null || value === undefined || value === "") return "";
  const date = parseDisplayDate(value);
  return date ? longDateFormat.format(date) : String(value);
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
