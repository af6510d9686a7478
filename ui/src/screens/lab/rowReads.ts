// The reads behind the rows of the pack list. A row's own reads start when
// the row comes into view; the rows not seen yet follow in list order, so
// every row completes (and the vendor tracking under the list, which needs
// every pack's packets, with them). Only a few rows are read at once, so the
// requests in flight stay bounded however many packs there are. A read that
// fails is tried again after a pause; after the last try the row shows the
// failure and offers a retry.

export type RowState = "queued" | "reading" | "ready" | "failed";

export interface RowRead<T> {
  state: RowState;
  // The last value read; kept while the row is read again.
  value?: T;
  // Why the last try failed, once the row has given up.
  message?: string;
}

export interface RowQueueOptions<T> {
  read: (id: number) => Promise<T>;
  // Rows read at the same time.
  rowsAtOnce: number;
  // Tries of one row before it shows its failure.
  tries: number;
  // The pause before try number `next` (2, 3, ...).
  pauseMs: (next: number) => number;
  onChange: (id: number, read: RowRead<T>) => void;
  messageOf: (failure: unknown) => string;
}

export class RowQueue<T> {
  private readonly options: RowQueueOptions<T>;
  private rows: number[] = [];
  private readonly states = new Map<number, RowRead<T>>();
  private readonly tried = new Map<number, number>();
  // Rows in view, the latest first; they go before the rest.
  private seen: number[] = [];
  private next = 0;
  // Reads in flight, of this list or one before it.
  private active = 0;
  private generation = 0;
  private stopped = false;

  constructor(options: RowQueueOptions<T>) {
    this.options = options;
  }

  // A new list: every row is read again, keeping what it showed meanwhile.
  setRows(ids: number[]) {
    this.generation += 1;
    this.rows = [...ids];
    this.seen = [];
    this.next = 0;
    this.tried.clear();
    const listed = new Set(ids);
    for (const id of [...this.states.keys()]) if (!listed.has(id)) this.states.delete(id);
    for (const id of ids) this.update(id, { state: "queued" });
    this.pump();
  }

  // The row came into view: it is read before the rows not seen.
  see(id: number) {
    if (this.states.get(id)?.state !== "queued") return;
    this.seen = [id, ...this.seen.filter((other) => other !== id)];
    this.pump();
  }

  // A row that gave up is tried again, first in line.
  retry(id: number) {
    if (this.states.get(id)?.state !== "failed") return;
    this.tried.set(id, 0);
    this.update(id, { state: "queued" });
    this.see(id);
  }

  stop() {
    this.stopped = true;
    this.generation += 1;
  }

  private update(id: number, change: Partial<RowRead<T>>) {
    const now: RowRead<T> = { ...this.states.get(id), ...change } as RowRead<T>;
    if (change.state !== "failed") delete now.message;
    this.states.set(id, now);
    this.options.onChange(id, now);
  }

  private take(): number | undefined {
    while (this.seen.length > 0) {
      const id = this.seen.shift()!;
      if (this.states.get(id)?.state === "queued") return id;
    }
    while (this.next < this.rows.length) {
      const id = this.rows[this.next++];
      if (this.states.get(id)?.state === "queued") return id;
    }
    return undefined;
  }

  private pump() {
    while (!this.stopped && this.active < this.options.rowsAtOnce) {
      const id = this.take();
      if (id === undefined) return;
      void this.run(id);
    }
  }

  private async run(id: number) {
    const mine = this.generation;
    this.active += 1;
    this.update(id, { state: "reading" });
    const tries = (this.tried.get(id) ?? 0) + 1;
    this.tried.set(id, tries);
    let outcome: { ok: true; value: T } | { ok: false; message: string };
    try {
      outcome = { ok: true, value: await this.options.read(id) };
    } catch (failure) {
      outcome = { ok: false, message: this.options.messageOf(failure) };
    }
    // A read still in flight counts against the bound whatever list it was for.
    this.active -= 1;
    if (mine !== this.generation) return this.pump();
    if (outcome.ok) {
      this.update(id, { state: "ready", value: outcome.value });
    } else if (tries < this.options.tries) {
      // The slot goes to the next row during the pause.
      this.update(id, { state: "queued" });
      setTimeout(
        () => {
          if (mine !== this.generation) return;
          this.seen.push(id);
          this.pump();
        },
        this.options.pauseMs(tries + 1),
      );
    } else {
      this.update(id, { state: "failed", message: outcome.message });
    }
    this.pump();
  }
}
