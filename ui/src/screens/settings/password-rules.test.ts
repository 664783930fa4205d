import { describe, expect, it } from "vitest";
import { passwordChangeError } from "./password-rules";

describe("passwordChangeError", () => {
  it.each([
    [
      { current: "", next: "Abcdef1!", confirmation: "Abcdef1!" },
      "Please enter your current password",
    ],
    [{ current: "old", next: "", confirmation: "" }, "Please enter a new password"],
    [
      { current: "old", next: "Abcde1!", confirmation: "Abcde1!" },
      "Password must be at least 8 characters long",
    ],
    [
      { current: "old", next: "abcdefg1!", confirmation: "abcdefg1!" },
      "Password must contain uppercase and lowercase letters",
    ],
    [
      { current: "old", next: "ABCDEFG1!", confirmation: "ABCDEFG1!" },
      "Password must contain uppercase and lowercase letters",
    ],
    [
      { current: "old", next: "Abcdefgh!", confirmation: "Abcdefgh!" },
      "Password must contain at least one number",
    ],
    [
      { current: "old", next: "Abcdefg12", confirmation: "Abcdefg12" },
      "Password must contain at least one special character",
    ],
    [
      { current: "old", next: "Abcdefg1é", confirmation: "Abcdefg1é" },
      "Password must contain at least one special character",
    ],
    [{ current: "old", next: "Abcdef1!", confirmation: "Abcdef1?" }, "New passwords do not match"],
    [{ current: "old", next: "Abcdef1!", confirmation: "Abcdef1!" }, null],
  ])("%j -> %s", (change, expected) => {
    expect(passwordChangeError(change)).toBe(expected);
  });
});
