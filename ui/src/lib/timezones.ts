// The time zones a farm or a person can choose: the platform's full IANA list, so both settings
// screens offer the same zones. The zones offered before the full list keep their familiar names.
const FAMILIAR: Record<string, string> = {
  UTC: "UTC",
  "America/New_York": "Eastern Time (America/New_York)",
  "America/Chicago": "Central Time (America/Chicago)",
  "America/Denver": "Mountain Time (America/Denver)",
  "America/Los_Angeles": "Pacific Time (America/Los_Angeles)",
};

function platformZones(): string[] {
  try {
    return Intl.supportedValuesOf("timeZone");
  } catch {
    return Object.keys(FAMILIAR);
  }
}

export const TIMEZONE_OPTIONS: { value: string; label: string }[] = [
  "UTC",
  ...platformZones().filter((zone) => zone !== "UTC"),
].map((zone) => ({ value: zone, label: FAMILIAR[zone] ?? zone }));

/** The list with a stored zone the platform does not list kept as a choice. */
export function timezoneOptionsWith(stored: string | null | undefined) {
  if (!stored || TIMEZONE_OPTIONS.some((option) => option.value === stored)) {
    return TIMEZONE_OPTIONS;
  }
  return [{ value: stored, label: stored }, ...TIMEZONE_OPTIONS];
}
