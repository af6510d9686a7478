// The pack list's rows read as they come into view (see rowReads.ts): the
// pack view and the quotation packets that a row shows, for every row of the
// list in the end.
import * as labApi from "../../api/lab";
import * as rfqApi from "../../api/rfq";
import { useCallback, useEffect, useRef, useState } from "react";
import { messageOf } from "../../shell/files";
import type { PackRow, PackView } from "../../shell/replies";
import { listOf } from "../../shell/seasons";
import type { PacketLike } from "./labModel";
import { RowQueue, type RowRead } from "./rowReads";

export interface RowExtras {
  doc: PackView;
  packets: PacketLike[];
}

// Three rows at once: six requests in flight at most.
const ROWS_AT_ONCE = 3;
const TRIES = 3;
// Row changes are shown together at this pace: a list of thousands of rows
// is drawn again a few times a second, not once per answer.
const SHOW_EVERY_MS = 150;

// Both reads end before the row gives up its place, so a failure of one
// leaves no request of the row in flight.
async function readRow(id: number): Promise<RowExtras> {
  const [doc, packets] = await Promise.allSettled([labApi.techPack(id), rfqApi.rfqPackets(id)]);
  if (doc.status === "rejected") throw doc.reason;
  if (packets.status === "rejected") throw packets.reason;
  return {
    doc: doc.value,
    packets: listOf<"rfq_packets", PacketLike>(packets.value, "rfq_packets"),
  };
}

export function usePackRows(packs: PackRow[]) {
  const [reads, setReads] = useState<Record<number, RowRead<RowExtras>>>({});
  const queue = useRef<RowQueue<RowExtras> | null>(null);
  const observer = useRef<IntersectionObserver | null>(null);

  useEffect(() => {
    let changed: Record<number, RowRead<RowExtras>> = {};
    let timer: ReturnType<typeof setTimeout> | null = null;
    const show = () => {
      timer = null;
      const now = changed;
      changed = {};
      setReads((before) => ({ ...before, ...now }));
    };
    const rows = new RowQueue<RowExtras>({
      read: readRow,
      rowsAtOnce: ROWS_AT_ONCE,
      tries: TRIES,
      pauseMs: (next) => 400 * (next - 1),
      onChange: (id, read) => {
        changed[id] = read;
        timer ??= setTimeout(show, SHOW_EVERY_MS);
      },
      messageOf,
    });
    queue.current = rows;
    if (typeof IntersectionObserver !== "undefined") {
      observer.current = new IntersectionObserver(
        (entries) => {
          for (const entry of entries) {
            const id = Number((entry.target as HTMLElement).dataset.packId);
            if (entry.isIntersecting && Number.isFinite(id)) rows.see(id);
          }
        },
        { rootMargin: "300px 0px" },
      );
    }
    return () => {
      rows.stop();
      if (timer) clearTimeout(timer);
      observer.current?.disconnect();
      observer.current = null;
      queue.current = null;
    };
  }, []);

  // Each list read (after any change) reads its rows again.
  useEffect(() => {
    const listed = packs.map((pack) => pack.id);
    setReads((now) =>
      Object.fromEntries(listed.filter((id) => now[id]).map((id) => [id, now[id]])),
    );
    queue.current?.setRows(listed);
  }, [packs]);

  // The ref of a row's element: its reads start when it comes into view.
  const watch = useCallback((element: HTMLElement | null) => {
    if (element) observer.current?.observe(element);
  }, []);
  const retry = useCallback((id: number) => queue.current?.retry(id), []);

  const extras: Record<number, RowExtras> = {};
  for (const [id, read] of Object.entries(reads)) {
    if (read.value) extras[Number(id)] = read.value;
  }
  return { reads, extras, watch, retry };
}
