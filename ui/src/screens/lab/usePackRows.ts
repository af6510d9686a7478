// The pack list's rows read as they come into view (see rowReads.ts): the
// pack view and the quotation packets that a row shows, for every row of the
// list in the end. A row keeps only the few texts it draws, not the pack view
// it read them from, and each row hears of its own read alone, so a read
// draws one row again, not the list.
import * as labApi from "../../api/lab";
import * as rfqApi from "../../api/rfq";
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { messageOf } from "../../shell/files";
import type { PackRow, PackView } from "../../api/replies";
import { listOf } from "../../shell/seasons";
import type { TrackedPacket } from "../../shell/vendorTracking";
import { firstAsset, packSummary, productionRatio, text } from "./labModel";
import { RowQueue, type RowRead } from "./rowReads";

// What a row shows of its pack, and what the panels under the list need of it.
export interface RowLine {
  // The working version's label; empty when the view has none.
  label: string;
  summary: string;
  ratio: string;
  // The file of the pack's cover render (its first), or null without one.
  cover: string | null;
  packets: TrackedPacket[];
}

// Three rows at once: six requests in flight at most.
const ROWS_AT_ONCE = 3;
const TRIES = 3;
// What is drawn of all the rows together (the counts, the panels under the
// list) follows at this pace: a few times a second, not once per answer.
const SHOW_EVERY_MS = 150;

// A packet as the row and the tracking panels read it, and nothing more.
function trackedPacket(packet: TrackedPacket): TrackedPacket {
  return {
    id: packet.id,
    packet_type: packet.packet_type,
    version_label: packet.version_label,
    quantity_total: packet.quantity_total,
    recipients: (packet.recipients ?? []).map((r) => ({
      status: r.status,
      vendor_name_snapshot: r.vendor_name_snapshot,
      sent_at: r.sent_at,
      fee_minor: r.fee_minor,
    })),
  };
}

export function rowLine(doc: PackView, listed: TrackedPacket[]): RowLine {
  const packets = listed.map(trackedPacket);
  return {
    label: text(doc.version?.version_label),
    summary: packSummary(doc, packets),
    ratio: productionRatio(doc).text,
    cover: firstAsset(doc, "cover_render")?.path ?? null,
    packets,
  };
}

// Both reads end before the row gives up its place, so a failure of one
// leaves no request of the row in flight.
async function readRow(id: number): Promise<RowLine> {
  const [doc, packets] = await Promise.allSettled([labApi.techPack(id), rfqApi.rfqPackets(id)]);
  if (doc.status === "rejected") throw doc.reason;
  if (packets.status === "rejected") throw packets.reason;
  return rowLine(doc.value, listOf<"rfq_packets", TrackedPacket>(packets.value, "rfq_packets"));
}

type Listener = () => void;

// The rows' reads, with a listener per row and one, paced, for all of them.
export class RowStore {
  private readonly reads = new Map<number, RowRead<RowLine>>();
  private readonly rowListeners = new Map<number, Set<Listener>>();
  private readonly allListeners = new Set<Listener>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  // Replaced whenever the reads of all rows are shown anew.
  private shown: { lines: Record<number, RowLine>; ready: number; failed: number } = {
    lines: {},
    ready: 0,
    failed: 0,
  };

  read(id: number): RowRead<RowLine> | undefined {
    return this.reads.get(id);
  }

  set(id: number, read: RowRead<RowLine>) {
    this.reads.set(id, read);
    for (const listener of this.rowListeners.get(id) ?? []) listener();
    this.later();
  }

  // Forgets the rows no longer listed.
  keep(ids: number[]) {
    const listed = new Set(ids);
    for (const id of [...this.reads.keys()]) if (!listed.has(id)) this.reads.delete(id);
    this.later();
  }

  onRow(id: number, listener: Listener): () => void {
    let set = this.rowListeners.get(id);
    if (!set) this.rowListeners.set(id, (set = new Set()));
    const mine = set;
    mine.add(listener);
    return () => {
      mine.delete(listener);
      if (mine.size === 0) this.rowListeners.delete(id);
    };
  }

  onAll(listener: Listener): () => void {
    this.allListeners.add(listener);
    return () => this.allListeners.delete(listener);
  }

  // The lines read so far by pack id, and how many rows are ready or failed.
  all() {
    return this.shown;
  }

  stop() {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private later() {
    this.timer ??= setTimeout(() => this.showAll(), SHOW_EVERY_MS);
  }

  private showAll() {
    this.timer = null;
    const lines: Record<number, RowLine> = {};
    let ready = 0;
    let failed = 0;
    for (const [id, read] of this.reads) {
      if (read.value) lines[id] = read.value;
      if (read.state === "ready") ready += 1;
      if (read.state === "failed") failed += 1;
    }
    this.shown = { lines, ready, failed };
    for (const listener of this.allListeners) listener();
  }
}

// One row's read; the row is drawn again when that read changes, and only then.
export function useRowRead(store: RowStore, id: number): RowRead<RowLine> | undefined {
  const subscribe = useCallback((listener: Listener) => store.onRow(id, listener), [store, id]);
  return useSyncExternalStore(subscribe, () => store.read(id));
}

// Every row's line and the counts, as last shown.
export function useAllRows(store: RowStore) {
  const subscribe = useCallback((listener: Listener) => store.onAll(listener), [store]);
  return useSyncExternalStore(subscribe, () => store.all());
}

export function usePackRows(packs: PackRow[]) {
  const [store] = useState(() => new RowStore());
  const queue = useRef<RowQueue<RowLine> | null>(null);
  // The rows last seen: a list read queues every row afresh, after the list's
  // own effect has told what it shows, so they are put first again.
  const seen = useRef<number[]>([]);

  useEffect(() => {
    const rows = new RowQueue<RowLine>({
      read: readRow,
      rowsAtOnce: ROWS_AT_ONCE,
      tries: TRIES,
      pauseMs: (next) => 400 * (next - 1),
      onChange: (id, read) => store.set(id, read),
      messageOf,
    });
    queue.current = rows;
    return () => {
      rows.stop();
      store.stop();
      queue.current = null;
    };
  }, [store]);

  // Each list read (after any change) reads its rows again.
  useEffect(() => {
    const listed = packs.map((pack) => pack.id);
    store.keep(listed);
    queue.current?.setRows(listed);
    for (const id of [...seen.current].reverse()) queue.current?.see(id);
  }, [packs, store]);

  // The rows drawn, top first: their reads go before the rows not seen.
  const see = useCallback((ids: number[]) => {
    seen.current = ids;
    for (const id of [...ids].reverse()) queue.current?.see(id);
  }, []);
  const retry = useCallback((id: number) => queue.current?.retry(id), []);
  // One object for the screen's life, so the memoised rows it is passed to
  // are not drawn again for it.
  return useMemo(() => ({ store, see, retry }), [store, see, retry]);
}
