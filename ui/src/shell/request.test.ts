import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../api/transport";
import { actionSteps, attempt, isRetryable, orElse, type ActionOptions } from "./request";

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

// What an action shows, as a plain record in place of React state.
function recordedAction(options: ActionOptions = {}) {
  const shown = {
    busy: false,
    busyWhileReloading: [] as boolean[],
    error: null as string | null,
    status: null as string | null,
    retry: null as (() => void) | null,
  };
  const steps = actionSteps(
    {
      live: () => true,
      setBusy: (busy) => (shown.busy = busy),
      setError: (error) => (shown.error = error),
      setStatus: (status) => (shown.status = status),
      setRetry: (retry) => (shown.retry = retry),
    },
    {
      ...options,
      reload:
        options.reload &&
        (async () => {
          shown.busyWhileReloading.push(shown.busy);
          await options.reload!();
        }),
    },
  );
  return { shown, ...steps };
}

describe("the one action shape", () => {
  it.each([
    ["in the error card", {}, { error: "qty must be at least 1", status: "Saved earlier." }],
    [
      'on the status line after "⚠ "',
      { failureAsStatus: true },
      { error: null, status: "⚠ qty must be at least 1" },
    ],
  ])("a refusal shows %s and nothing reloads", async (_where, options, expected) => {
    let reloads = 0;
    const action = recordedAction({ ...options, reload: async () => void reloads++ });
    action.shown.status = "Saved earlier.";
    const after = vi.fn();
    const done = await action.act(
      () => Promise.reject(new ApiError("validation", "qty must be at least 1")),
      "Saved ✓",
      after,
    );
    expect(done).toBe(false);
    expect(action.shown).toMatchObject({ busy: false, retry: null, ...expected });
    expect(after).not.toHaveBeenCalled();
    expect(reloads).toBe(0);
  });

  it("a busy workspace offers the same change again, and the retry runs it", async () => {
    const action = recordedAction();
    const work = vi
      .fn<() => Promise<{ order_no: string }>>()
      .mockRejectedValueOnce(new ApiError("busy", "the workspace is busy"))
      .mockResolvedValueOnce({ order_no: "SO-7" });
    const after = vi.fn();
    expect(await action.act(work, (reply) => `${reply.order_no} created.`, after)).toBe(false);
    expect(action.shown.error).toBe("the workspace is busy");
    expect(action.shown.retry).not.toBeNull();

    action.shown.retry!();
    await vi.waitFor(() => expect(after).toHaveBeenCalledWith({ order_no: "SO-7" }));
    expect(work).toHaveBeenCalledTimes(2);
    expect(action.shown).toMatchObject({ error: null, retry: null, status: "SO-7 created." });
  });

  it.each([
    ["the error card", {}, { error: "the workspace is busy", status: null }],
    [
      "the status line",
      { failureAsStatus: true },
      { error: null, status: "⚠ the workspace is busy" },
    ],
  ])("a busy change with failures in %s offers Try again", async (_where, options, shown) => {
    const action = recordedAction(options);
    const work = vi
      .fn<() => Promise<number>>()
      .mockRejectedValueOnce(new ApiError("busy", "the workspace is busy"))
      .mockResolvedValueOnce(3);
    expect(await action.act(work, "Saved ✓")).toBe(false);
    expect(action.shown).toMatchObject(shown);
    action.shown.retry!();
    await vi.waitFor(() => expect(action.shown.status).toBe("Saved ✓"));
    expect(action.shown).toMatchObject({ error: null, retry: null });
  });

  it("run sends its work again on Try again, the whole of it", async () => {
    const action = recordedAction();
    const sent: string[] = [];
    const work = async () => {
      sent.push("create");
      if (sent.length === 1) throw new ApiError("busy", "the workspace is busy");
      sent.push("reload");
    };
    expect(await action.run(work)).toMatchObject({ ok: false, message: "the workspace is busy" });
    action.shown.retry!();
    await vi.waitFor(() => expect(action.shown.busy).toBe(false));
    expect(sent).toEqual(["create", "create", "reload"]);
    expect(action.shown).toMatchObject({ error: null, retry: null });
  });

  it("a change the core took is not offered again when the reload after it is busy", async () => {
    const action = recordedAction({
      failureAsStatus: true,
      reload: () => Promise.reject(new ApiError("busy", "the workspace is busy")),
    });
    expect(await action.act(async () => 1, "Saved ✓")).toBe(false);
    expect(action.shown).toMatchObject({ status: "⚠ the workspace is busy", retry: null });
  });

  it.each([
    ["the error card", {}, false],
    ["the status line", { failureAsStatus: true }, true],
  ])(
    "with failures in %s a success shows its text, then runs after and the reload",
    async (_where, options, busyWhileReloading) => {
      const order: string[] = [];
      const action = recordedAction({ ...options, reload: async () => void order.push("reload") });
      const done = await action.act(
        async () => ({ id: 4 }),
        (reply) => `Sheet ${reply.id} saved ✓`,
        (reply) => void order.push(`after ${reply.id}`),
      );
      expect(done).toBe(true);
      expect(order).toEqual(["after 4", "reload"]);
      expect(action.shown).toMatchObject({ busy: false, error: null, status: "Sheet 4 saved ✓" });
      expect(action.shown.busyWhileReloading).toEqual([busyWhileReloading]);
    },
  );

  it("a failed reload on the status line shows there; run hands back the outcome", async () => {
    const action = recordedAction({
      failureAsStatus: true,
      reload: () => Promise.reject(new ApiError("internal", "database error")),
    });
    expect(await action.act(async () => 1, "Saved ✓")).toBe(false);
    expect(action.shown.status).toBe("⚠ database error");

    const plain = recordedAction();
    expect(await plain.run(async () => 5)).toEqual({ ok: true, value: 5 });
    expect(await plain.run(() => Promise.reject("The file is gone."))).toMatchObject({
      ok: false,
      message: "The file is gone.",
    });
    expect(plain.shown).toMatchObject({ busy: false, error: "The file is gone.", status: null });
  });
});
