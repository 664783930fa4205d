import { describe, expect, it } from "vitest";
import { inNumber, pluralise } from "./plural";

describe("pluralise", () => {
  it.each([
    [0, "record", undefined, "0 records"],
    [1, "record", undefined, "1 record"],
    [2, "record", undefined, "2 records"],
    [1, "batch", "batches", "1 batch"],
    [3, "batch", "batches", "3 batches"],
    [-1, "day", undefined, "-1 days"],
  ])("%d %s", (count, one, many, text) => {
    expect(pluralise(count, one, many)).toBe(text);
  });

  it("gives the verb that agrees", () => {
    expect(`${pluralise(1, "item")} ${inNumber(1, "needs", "need")} attention`).toBe(
      "1 item needs attention",
    );
    expect(`${pluralise(4, "item")} ${inNumber(4, "needs", "need")} attention`).toBe(
      "4 items need attention",
    );
  });
});
