import { describe, expect, it } from "vitest";
import { numberedTags, tagSummary } from "./several-animals";

describe("numbered tags", () => {
  it.each([
    ["GT-001", 3, ["GT-001", "GT-002", "GT-003"]],
    ["GT-098", 3, ["GT-098", "GT-099", "GT-100"]],
    ["A7b", 2, ["A7b", "A8b"]],
    ["2026/09", 2, ["2026/09", "2026/10"]],
  ] as const)("%s × %i", (first, count, expected) => {
    expect(numberedTags(first, count)).toEqual(expected);
  });

  it("needs a number to count from", () => {
    expect(numberedTags("Goat", 3)).toBeNull();
  });

  it("shortens a long list to its ends", () => {
    expect(tagSummary(numberedTags("GT-001", 30) ?? [])).toBe(
      "GT-001, GT-002, GT-003 … GT-028, GT-029, GT-030",
    );
  });
});
