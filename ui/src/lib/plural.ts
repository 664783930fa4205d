// Words that agree in number with the count they go with.

/** The word for `count` things: `one` for exactly 1, otherwise `many` (`one` + "s" if not given). */
export function inNumber(count: number, one: string, many = `${one}s`): string {
  return count === 1 ? one : many;
}

/** The count and its noun: "1 record", "2 records", "0 records". */
export function pluralise(count: number, one: string, many = `${one}s`): string {
  return `${count} ${inNumber(count, one, many)}`;
}
