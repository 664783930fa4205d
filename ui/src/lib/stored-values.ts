// Loosely typed columns of a stored record read into form values.

/** The value as text, or the fallback where nothing is stored. */
export const storedText = (value: unknown, fallback: string): string =>
  value === null || value === undefined || value === "" ? fallback : String(value);

// Switches arrive as 1/0 when read back and as true/false from a freshly created record.
export const storedFlag = (value: unknown): boolean =>
  value === true || value === 1 || value === "1";

/** The default switches, each one the record carries replaced by its stored value. */
export function storedFlags<K extends string>(
  record: Record<string, unknown>,
  defaults: Record<K, boolean>,
): Record<K, boolean> {
  const flags = { ...defaults };
  for (const key of Object.keys(defaults) as K[]) {
    if (key in record) flags[key] = storedFlag(record[key]);
  }
  return flags;
}
