import { describe, expect, it } from "vitest";
import { ApiError } from "./api";
import { attempt, isRetryable, orElse } from "./request";

describe("a request's outcome", () => {
  it.each([
    [
      "the core's refusal",
      new ApiError("forbidden", "forbidden: not yours"),
      "forbidden: not yours",
    ],
    ["a host's plain sentence", "The file is gone.", "The file is gone."],
    ["a host command's {message}", { message: "Save cancelled" }, "Save cancelled"],
    ["anything else, as text", 42, "42"],
  ])("%s becomes its words", async (_what, failure, words) => {
    const outcome = await attempt(() => Promise.reject(failure));
    expect(outcome).toEqual({ ok: false, message: words, failure });
  });

  it("a success carries its value, and orElse falls back only on failure", async () => {
    expect(await attempt(async () => ({ id: 3 }))).toEqual({ ok: true, value: { id: 3 } });
    expect(await orElse(async () => null, "fallback")).toBeNull();
    expect(await orElse(() => Promise.reject(new Error("no")), "fallback")).toBe("fallback");
  });
});

describe("a failure worth trying again", () => {
  it.each([
    ["a busy workspace", new ApiError("busy", "the workspace is busy"), true],
    ["a refusal", new ApiError("validation", "qty must be at least 1"), false],
    ["a fault", new ApiError("internal", "database error: disk I/O error"), false],
    ["a host's sentence", "busy", false],
    ["a code-less error", new ApiError(undefined, "API 503"), false],
  ])("%s", (_what, failure, retryable) => {
    expect(isRetryable(failure)).toBe(retryable);
  });
});
