// "Add several": tags numbered from a first one, as a farmer writes them on a batch of ear tags.

export const MAX_ANIMALS_AT_ONCE = 500;

/**
 * `count` tags counting up from `first` ("GT-001" → GT-001, GT-002, …), keeping the digits' width
 * and whatever comes before and after them; null when `first` has no number to count from.
 */
export function numberedTags(first: string, count: number): string[] | null {
  const match = /^(.*?)(\d+)(\D*)$/.exec(first.trim());
  if (!match) return null;
  const [, prefix = "", digits = "", suffix = ""] = match;
  const start = Number(digits);
  return Array.from({ length: Math.max(0, count) }, (_, index) => {
    const number = String(start + index).padStart(digits.length, "0");
    return `${prefix}${number}${suffix}`;
  });
}

/** The tags shown in a short list: all of a few, else the first and last three. */
export function tagSummary(tags: string[]): string {
  if (tags.length <= 8) return tags.join(", ");
  return `${tags.slice(0, 3).join(", ")} … ${tags.slice(-3).join(", ")}`;
}
