import { describe, expect, it } from "vitest";
import { validateFarmEdit } from "./farm-edit-validation";

const owned = [{ id: "b", name: "South Field" }];
const valid = { name: "North Field", location: "", description: "" };

describe("validateFarmEdit", () => {
  it.each([
    ["a blank name", { name: "   " }, { name: "Farm name is required" }],
    [
      "another owned farm's name in other letter case",
      { name: " south FIELD " },
      { name: "A farm with this name already exists" },
    ],
    ["the farm's own name", { name: "North Field" }, {}],
    ["100 characters", { name: "n".repeat(100) }, {}],
    [
      "101 characters",
      { name: "n".repeat(101) },
      { name: "Farm name must be less than 100 characters" },
    ],
    ["a 200-character location", { location: "l".repeat(200) }, {}],
    [
      "a 201-character location",
      { location: "l".repeat(201) },
      { location: "Location must be less than 200 characters" },
    ],
    ["a 500-character description", { description: "d".repeat(500) }, {}],
    [
      "a 501-character description",
      { description: "d".repeat(501) },
      { description: "Description must be less than 500 characters" },
    ],
  ])("%s", (_case, change, expected) => {
    expect(validateFarmEdit({ ...valid, ...change }, "North Field", owned)).toEqual(expected);
  });

  it("lets the length rule replace the clash message and reports every field at once", () => {
    const longClash = "South Field" + " x".repeat(50);
    const errors = validateFarmEdit(
      { name: longClash, location: "l".repeat(201), description: "d".repeat(501) },
      "North Field",
      [{ id: "b", name: longClash.toUpperCase() }],
    );
    expect(errors).toEqual({
      name: "Farm name must be less than 100 characters",
      location: "Location must be less than 200 characters",
      description: "Description must be less than 500 characters",
    });
  });
});
