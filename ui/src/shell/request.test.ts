import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../api/transport";
import {
  actionSteps,
  attempt,
  isRetryable,
  orElse,
  afterReadsAnswered,
  onReadsAnswered,
  readAgainWhenBusy,
  READ_WAITS,
  readFailure,
  rereadWhenStale,
  REREAD_MS,
  SAVED_READ_WAITS,
  savedReadWaits,
  waitingReadCount,
  type ActionOptions,
} from "./request";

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

describe("a refusal because what is stored moved", () => {
  it.each([
    ["new words came in", new ApiError("conflict", "conflict: new words came"), true],
    ["a move the state no longer allows", new ApiError("invalid_transition", "x"), true],
    ["a busy workspace, offered again as it is", new ApiError("busy", "busy"), false],
    ["a refused actor", new ApiError("forbidden", "forbidden: not yours"), false],
    ["a shape error", new ApiError("validation", "bad"), false],
  ])("%s: read again first: %s", async (_what, failure, rereads) => {
    const reread = vi.fn(async () => undefined);
    await expect(rereadWhenStale(() => Promise.reject(failure), reread)).rejects.toBe(failure);
    expect(reread).toHaveBeenCalledTimes(rereads ? 1 : 0);
  });

  it("a success is not read again here", async () => {
    const reread = vi.fn(async () => undefined);
    expect(await rereadWhenStale(async () => 7, reread)).toBe(7);
    expect(reread).not.toHaveBeenCalled();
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

// What an action shows, as a plain record in place of React state; `changed`
// is what useHolds calls when the form or the selection changes.
function recordedAction(options: ActionOptions = {}) {
  const shown = {
    busy: false,
    busyWhileReloading: [] as boolean[],
    error: null as string | null,
    status: null as string | null,
    retry: null as (() => void) | null,
  };
  let changes = 0;
  const changed = () => {
    changes += 1;
    shown.retry = null;
  };
  const steps = actionSteps(
    {
      live: () => true,
      setBusy: (busy) => (shown.busy = busy),
      setError: (error) => (shown.error = error),
      setStatus: (status) => (shown.status = status),
      setRetry: (retry) => (shown.retry = retry),
      changes: () => changes,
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
  return { shown, changed, ...steps };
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

  it("a change the core took is said saved, not offered again, when the reload after it is busy", async () => {
    vi.useFakeTimers();
    try {
      let reads = 0;
      const action = recordedAction({
        failureAsStatus: true,
        // Busy twice, then the workspace is free.
        reload: async () => {
          reads += 1;
          if (reads <= 2) throw new ApiError("busy", "the workspace is busy");
        },
      });
      const work = vi.fn(async () => 1);
      expect(await action.act(work, "Salary band added ✓")).toBe(false);
      expect(action.shown).toMatchObject({
        status: savedReadWaits("Salary band added ✓"),
        retry: null,
      });
      await vi.advanceTimersByTimeAsync(REREAD_MS * 3);
      expect(reads).toBe(3);
      await vi.advanceTimersByTimeAsync(REREAD_MS * 3);
      expect(reads).toBe(3);
      expect(work).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["the error card", {}, "Day added to the calendar."],
    ["the status line", { failureAsStatus: true }, "Day added to the calendar."],
    ["the error card, with no text of its own", {}, ""],
  ])(
    "with failures in %s, a read answered busy after the change says it is saved",
    async (_where, options, success) => {
      const action = recordedAction(options);
      // A screen read, as useRead runs it, answered busy while the change is read back.
      const after = () =>
        void readAgainWhenBusy(
          new ApiError("busy", "the workspace is busy"),
          () => false,
          () => {},
        );
      expect(await action.act(async () => ({ id: 9 }), success, after)).toBe(true);
      expect(action.shown).toMatchObject({ status: savedReadWaits(success), retry: null });
      expect(action.shown.status).toContain("saved");
    },
  );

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

// Try again sends what the form held when the change was made: it is offered
// only while the form and the selection hold the same, so what the user
// changed is sent by the screen's own button and never overwritten.
describe("Try again follows what the form holds", () => {
  const busy = () => new ApiError("busy", "the workspace is busy");
  // A screen with a form: its button sends what the form holds when pressed.
  function screen(options: ActionOptions = {}) {
    const action = recordedAction(options);
    const stored: string[] = [];
    let form = "fail";
    let free = false;
    const press = () => {
      const sent = form;
      return action.act(async () => {
        if (!free) throw busy();
        stored.push(sent);
      }, "Recorded ✓");
    };
    const type = (value: string) => {
      form = value;
      action.changed();
    };
    return { action, stored, press, type, free: () => (free = true) };
  }

  it.each([{}, { failureAsStatus: true }])(
    "nothing changed: Try again sends the change once (%o)",
    async (options) => {
      const { action, stored, press, free } = screen(options);
      await press();
      expect(action.shown.retry).not.toBeNull();
      free();
      action.shown.retry!();
      await vi.waitFor(() => expect(stored).toEqual(["fail"]));
      expect(action.shown.retry).toBeNull();
    },
  );

  it.each([
    ["after the busy answer", false],
    ["while the change was under way", true],
  ])("the form changed %s: no Try again, the button sends what it holds", async (_when, early) => {
    const { action, stored, press, type, free } = screen();
    const pressed = press();
    if (early) type("pass");
    await pressed;
    if (!early) {
      expect(action.shown.retry).not.toBeNull();
      type("pass");
    }
    expect(action.shown.retry).toBeNull();
    expect(action.shown.error).toBe("the workspace is busy");
    free();
    await press();
    expect(stored).toEqual(["pass"]);
  });

  it("a refusal is never offered again, and a later change leaves the form alone", async () => {
    const { action, stored, type } = screen();
    await action.act(() => Promise.reject(new ApiError("validation", "note too long")), "");
    expect(action.shown.retry).toBeNull();
    type("pass");
    expect(stored).toEqual([]);
  });

  it("run's Try again is withdrawn the same way", async () => {
    const action = recordedAction();
    const sent: string[] = [];
    await action.run(async () => {
      sent.push("Eid 2O28");
      throw busy();
    });
    expect(action.shown.retry).not.toBeNull();
    action.changed();
    expect(action.shown.retry).toBeNull();
    expect(sent).toEqual(["Eid 2O28"]);
  });
});

describe("a screen's own read that failed", () => {
  it.each([
    ["busy, shown", new ApiError("busy", "the workspace is busy"), true, READ_WAITS, 1],
    [
      "busy, gone from the screen",
      new ApiError("busy", "the workspace is busy"),
      false,
      READ_WAITS,
      0,
    ],
    ["refused", new ApiError("not_found", "no such season"), true, "no such season", 0],
  ])("%s", async (_what, failure, shown, words, readsAgain) => {
    vi.useFakeTimers();
    try {
      const again = vi.fn();
      expect(readFailure({ failure, message: failure.message }, () => shown, again)).toBe(words);
      expect(again).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(REREAD_MS);
      expect(again).toHaveBeenCalledTimes(readsAgain);
    } finally {
      vi.useRealTimers();
    }
  });
});

// Once every read answered busy has answered, the lines that said they wait
// for it go: a read's waiting words, and the saved change's "reads it back".
describe("the lines that wait for a busy read", () => {
  const busy = () => new ApiError("busy", "the workspace is busy");
  // Reads left waiting by earlier cases (on real timers) answer first.
  const settledBefore = () =>
    vi.waitFor(() => expect(waitingReadCount()).toBe(0), { timeout: 3000 });

  it.each([
    ["a read's waiting words", READ_WAITS, null],
    ["a read's waiting words as a failed status", `⚠ ${READ_WAITS}`, null],
    ["a saved change", savedReadWaits("Salary band added ✓"), "Salary band added ✓"],
    ["a saved change with no words of its own", SAVED_READ_WAITS, null],
    ["any other line", "⚠ the workspace is busy", "⚠ the workspace is busy"],
    ["no line", null, null],
  ])("%s", (_what, line, after) => {
    expect(afterReadsAnswered(line)).toBe(after);
  });

  it.each([
    ["useRead's own, a promise", (read: () => Promise<unknown>) => read],
    ["a screen's own, its promise dropped", (read: () => Promise<unknown>) => () => void read()],
  ])("go only once the read, %s, answers without busy", async (_how, shape) => {
    await settledBefore();
    vi.useFakeTimers();
    const answered = vi.fn();
    const stop = onReadsAnswered(answered);
    try {
      let reads = 0;
      // The screen's read: busy twice, then it answers.
      const read = async (): Promise<unknown> => {
        const outcome = await attempt(async () => {
          reads += 1;
          await new Promise((resolve) => setTimeout(resolve, 50));
          if (reads <= 2) throw busy();
          return "plan";
        });
        if (!outcome.ok) readFailure(outcome, () => true, shape(read));
        return outcome;
      };
      expect(readFailure({ failure: busy(), message: "" }, () => true, shape(read))).toBe(
        READ_WAITS,
      );
      await vi.advanceTimersByTimeAsync(REREAD_MS + 60);
      expect([reads, waitingReadCount(), answered.mock.calls.length]).toEqual([1, 1, 0]);
      await vi.advanceTimersByTimeAsync(REREAD_MS + 60);
      expect([reads, waitingReadCount(), answered.mock.calls.length]).toEqual([2, 1, 0]);
      await vi.advanceTimersByTimeAsync(REREAD_MS + 60);
      expect([reads, waitingReadCount(), answered.mock.calls.length]).toEqual([3, 0, 1]);
    } finally {
      stop();
      vi.useRealTimers();
    }
  });

  it("a change whose busy read answered before its read-back ended says only its words", async () => {
    await settledBefore();
    vi.useFakeTimers();
    try {
      const action = recordedAction();
      // The read-back: a read answered busy, then read again and answered.
      const after = () =>
        new Promise<void>((resolve) => {
          const stop = onReadsAnswered(() => (stop(), resolve()));
          readAgainWhenBusy(
            busy(),
            () => true,
            async () => "read",
          );
        });
      const acting = action.act(async () => 1, "Trend added ✓", after);
      await vi.advanceTimersByTimeAsync(REREAD_MS + 10);
      expect(await acting).toBe(true);
      expect(action.shown.status).toBe("Trend added ✓");
    } finally {
      vi.useRealTimers();
    }
  });

  it("a saved change whose reload answered busy waits as a read does", async () => {
    await settledBefore();
    vi.useFakeTimers();
    const answered = vi.fn();
    const stop = onReadsAnswered(answered);
    try {
      let reads = 0;
      const action = recordedAction({
        failureAsStatus: true,
        reload: async () => {
          reads += 1;
          if (reads === 1) throw busy();
        },
      });
      expect(await action.act(async () => 1, "Saved ✓")).toBe(false);
      expect(action.shown.status).toBe(savedReadWaits("Saved ✓"));
      expect(waitingReadCount()).toBe(1);
      await vi.advanceTimersByTimeAsync(REREAD_MS + 10);
      expect([reads, waitingReadCount(), answered.mock.calls.length]).toEqual([2, 0, 1]);
    } finally {
      stop();
      vi.useRealTimers();
    }
  });
});
