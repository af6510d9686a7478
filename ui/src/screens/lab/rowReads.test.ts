import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RowQueue, type RowRead } from "./rowReads";

// Reads that answer when the test says so, and what the rows showed.
function bench(rowsAtOnce = 2, tries = 3) {
  // The reads of each row in flight, oldest first.
  const pending = new Map<number, { resolve: (v: string) => void; reject: (e: Error) => void }[]>();
  const started: number[] = [];
  const shown = new Map<number, RowRead<string>>();
  let inFlight = 0;
  let mostInFlight = 0;
  const queue = new RowQueue<string>({
    read: (id) =>
      new Promise<string>((resolve, reject) => {
        started.push(id);
        inFlight += 1;
        mostInFlight = Math.max(mostInFlight, inFlight);
        const done = () => (inFlight -= 1);
        pending.set(id, [
          ...(pending.get(id) ?? []),
          { resolve: (v) => (done(), resolve(v)), reject: (e) => (done(), reject(e)) },
        ]);
      }),
    rowsAtOnce,
    tries,
    pauseMs: (next) => 100 * next,
    onChange: (id, read) => shown.set(id, read),
    messageOf: (failure) => (failure as Error).message,
  });
  const settle = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };
  const answer = async (id: number, value = `pack ${id}`) => {
    pending.get(id)!.shift()!.resolve(value);
    await settle();
  };
  const fail = async (id: number) => {
    pending.get(id)!.shift()!.reject(new Error("net::ERR_INSUFFICIENT_RESOURCES"));
    await settle();
  };
  return { queue, started, shown, answer, fail, mostInFlight: () => mostInFlight, settle };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the pack list's row reads", () => {
  it("reads every row in the end, never more than the bound at once", async () => {
    const b = bench(3);
    const ids = Array.from({ length: 20 }, (_, i) => i + 1);
    b.queue.setRows(ids);
    expect(b.started).toEqual([1, 2, 3]);
    for (const id of ids) await b.answer(id);
    expect(b.started).toEqual(ids);
    expect(b.mostInFlight()).toBe(3);
    expect(ids.every((id) => b.shown.get(id)?.state === "ready")).toBe(true);
    expect(b.shown.get(20)?.value).toBe("pack 20");
  });

  it("reads a row that comes into view before the rows above it not seen", async () => {
    const b = bench(1);
    b.queue.setRows([1, 2, 3, 4, 5]);
    b.queue.see(4);
    b.queue.see(5);
    await b.answer(1);
    await b.answer(5);
    await b.answer(4);
    expect(b.started).toEqual([1, 5, 4, 2]);
  });

  it.each([
    ["answers on the second try", [false, true], "ready", 2],
    ["answers on the last try", [false, false, true], "ready", 3],
    ["gives up after the last try", [false, false, false], "failed", 3],
  ])("a row whose read %s", async (_name, outcomes, state, reads) => {
    const b = bench(1);
    b.queue.setRows([7]);
    for (const ok of outcomes) {
      if (ok) await b.answer(7);
      else await b.fail(7);
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(b.shown.get(7)?.state).toBe(state);
    expect(b.started.length).toBe(reads);
    if (state === "failed") expect(b.shown.get(7)?.message).toBe("net::ERR_INSUFFICIENT_RESOURCES");
  });

  it("the slot goes to the next row while a failed row pauses, and a retry reads it again", async () => {
    const b = bench(1, 1);
    b.queue.setRows([1, 2]);
    await b.fail(1);
    expect(b.shown.get(1)?.state).toBe("failed");
    expect(b.started).toEqual([1, 2]);
    await b.answer(2);
    b.queue.retry(1);
    await b.answer(1);
    expect(b.shown.get(1)).toEqual({ state: "ready", value: "pack 1" });
  });

  it("a new list drops the answers of the old one and keeps what rows showed", async () => {
    const b = bench(1);
    b.queue.setRows([1]);
    await b.answer(1, "before");
    b.queue.setRows([1, 2]);
    expect(b.shown.get(1)).toEqual({ state: "reading", value: "before" });
    b.queue.setRows([1, 2]);
    // The read of the list before still holds the one slot.
    expect(b.started).toEqual([1, 1]);
    await b.answer(1, "stale");
    expect(b.shown.get(1)).toEqual({ state: "reading", value: "before" });
    await b.answer(1, "after");
    expect(b.shown.get(1)).toEqual({ state: "ready", value: "after" });
    expect(b.started).toEqual([1, 1, 1, 2]);
    expect(b.mostInFlight()).toBe(1);
  });
});
