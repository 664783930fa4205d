// The currencies a farm can keep its books in: every ISO 4217 code the platform knows, named in
// English ("KES - Kenyan Shilling").
export interface CurrencyOption {
  value: string;
  label: string;
}

function platformCurrencies(): string[] {
  try {
    return Intl.supportedValuesOf("currency");
  } catch {
    return ["GHS", "USD", "EUR", "GBP", "CAD"];
  }
}

function namesOf(): (code: string) => string {
  try {
    const names = new Intl.DisplayNames(["en"], { type: "currency" });
    return (code) => names.of(code) ?? code;
  } catch {
    return (code) => code;
  }
}

let options: CurrencyOption[] | null = null;

/** Every known currency, the cedi first (the farm default), then by code. */
export function currencyOptions(): CurrencyOption[] {
  if (!options) {
    const name = namesOf();
    const codes = platformCurrencies().filter((code) => code !== "GHS");
    options = ["GHS", ...codes].map((code) => ({ value: code, label: `${code} - ${name(code)}` }));
  }
  return options;
}

/** True when a typed code is a currency the platform knows ("kes" counts as KES). */
export function isPlatformCurrency(code: string): boolean {
  const upper = code.trim().toUpperCase();
  return currencyOptions().some((option) => option.value === upper);
}
