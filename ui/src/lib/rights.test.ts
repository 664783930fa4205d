import { describe, expect, it } from "vitest";
import { grantableRoles, roleAllows, type Right } from "./rights";

describe("roleAllows", () => {
  it.each<[string | null, Right[]]>([
    ["VIEWER", ["read"]],
    ["WORKER", ["read", "fieldWork"]],
    ["MANAGER", ["read", "fieldWork", "manage"]],
    ["OWNER", ["read", "fieldWork", "manage", "own"]],
    ["SOMETHING", ["read"]],
    [null, []],
  ])("%s may %j and nothing more", (role, allowed) => {
    for (const right of ["read", "fieldWork", "manage", "own"] as Right[]) {
      expect(roleAllows(role, right)).toBe(allowed.includes(right));
    }
  });

  it("lets a manager give only the roles below its own", () => {
    expect(grantableRoles("OWNER")).toEqual(["MANAGER", "WORKER", "VIEWER"]);
    expect(grantableRoles("MANAGER")).toEqual(["WORKER", "VIEWER"]);
    expect(grantableRoles("WORKER")).toEqual([]);
  });
});
