// The editors' copies across a row's download. The download seals the open
// working draft as its "Download copy" and opens a fresh draft holding the
// same content under new row ids; the step leaves unsaved edits out of the
// PDF, it does not drop them, so the copies made from the sealed draft go on
// over the fresh one. Ids the copies point at (a BOM line's colourway, an
// operation's thread line, a callout's operation and lines) are the sealed
// draft's; when the fresh draft comes, each copy is led onto its rows, so the
// screen shows, and a save sends, the fresh draft's row for each.
import type { PackView } from "../../api/replies";
import type { CopyLead } from "../../shell/copyRebase";

type IdMap = Record<number, number>;

export interface IdMaps {
  colourways: IdMap;
  bom: IdMap;
  construction: IdMap;
}

// The draft took over the copies made under `key`; `ids` leads from the
// rows of the drafts before it to its own.
export interface Carried {
  key: string;
  ids: IdMaps;
}

interface Copied {
  doc: PackView;
  carried?: Carried;
}

// The editors' sync key of a pack view of its own: the pack and its working version.
export function copiesKey(doc: PackView): string {
  return `${doc.id}:${doc.version?.id ?? ""}`;
}

export function syncKeyOf(open: Copied): string {
  return open.carried?.key ?? copiesKey(open.doc);
}

type Rows = { id?: number | null }[] | undefined;

// Row i of one draft is row i of the draft copied from it, while both hold as many.
function byPlace(before: Rows, after: Rows): IdMap {
  const map: IdMap = {};
  if (!before || !after || before.length !== after.length) return map;
  before.forEach((row, i) => {
    const from = row.id;
    const to = after[i].id;
    if (typeof from === "number" && typeof to === "number") map[from] = to;
  });
  return map;
}

// An earlier draft's ids led on through `then`, and `then`'s own.
function chained(first: IdMap | undefined, then: IdMap): IdMap {
  const map: IdMap = { ...then };
  for (const [from, to] of Object.entries(first ?? {})) {
    if (to in then) map[Number(from)] = then[to];
  }
  return map;
}

// What `next`, the pack read again, carries over from `now`, the pack shown:
// the same draft keeps what it carried; the draft opened right after a draft
// that a download sealed (`sealedForDownload` holds such versions) takes over
// its copies; any other draft carries nothing, and its editors start afresh.
export function carriedOnto(
  now: Copied,
  next: PackView,
  sealedForDownload: ReadonlySet<number>,
): Carried | undefined {
  const before = now.doc.version;
  const after = next.version;
  if (before?.id === after?.id) return now.carried;
  if (!before || !after || !sealedForDownload.has(before.id)) return undefined;
  if (typeof before.version_no !== "number" || after.version_no !== before.version_no + 1)
    return undefined;
  const earlier = now.carried?.ids;
  return {
    key: syncKeyOf(now),
    ids: {
      colourways: chained(earlier?.colourways, byPlace(now.doc.colourways, next.colourways)),
      bom: chained(earlier?.bom, byPlace(now.doc.bom, next.bom)),
      construction: chained(
        earlier?.construction,
        byPlace(now.doc.construction, next.construction),
      ),
    },
  };
}

// A reference led through `map`, in the form it has: an id the copy read is
// a number, one chosen in a select is its text.
function led(map: IdMap, id: unknown): unknown {
  if (typeof id === "number") return id in map ? map[id] : id;
  if (typeof id === "string" && /^\d+$/.test(id) && Number(id) in map) {
    return String(map[Number(id)]);
  }
  return id;
}

type Listed = Record<string, unknown>;

// The references each section's rows hold, led onto the open draft's rows.
const LEADS: Record<string, (row: Listed, ids: IdMaps) => Listed> = {
  bom: (line, ids) => ({ ...line, colourway_id: led(ids.colourways, line.colourway_id) }),
  construction: (op, ids) => ({
    ...op,
    thread_bom_line_id: led(ids.bom, op.thread_bom_line_id),
  }),
  callouts: (callout, ids) => ({
    ...callout,
    construction_op_id: led(ids.construction, callout.construction_op_id),
    bom_line_ids: Array.isArray(callout.bom_line_ids)
      ? callout.bom_line_ids.map((id) => led(ids.bom, id))
      : callout.bom_line_ids,
  }),
};

// A section's rows with every id of an earlier draft's row led to the open
// draft's row; rows of a section that names none go as they are.
export function ledRows<R extends object>(
  section: string,
  rows: R[],
  carried: Carried | undefined,
): R[] {
  const lead = LEADS[section];
  if (!carried || !lead) return rows;
  return rows.map((row) => lead(row as Listed, carried.ids) as R);
}

// How a section editor's copy of `doc`'s rows follows a fresh draft: led onto
// its rows once, when it comes (useSyncedCopy).
export function rowsLead<R extends object>(
  section: string,
  doc: PackView,
  carried: Carried | undefined,
): CopyLead<R[]> {
  return { draft: copiesKey(doc), onto: (rows) => ledRows(section, rows, carried) };
}
