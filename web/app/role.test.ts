import { describe, expect, it } from "vitest";
import { roleOf } from "./role";

describe("window role", () => {
  it.each([
    [false, false, "main"],
    [true, false, "overlay"],
    [false, true, "arcade"],
    [true, true, "overlay"],
  ] as const)("overlay %s, arcade %s: %s", (overlay, arcade, role) => {
    expect(roleOf(overlay, arcade)).toBe(role);
  });
});
