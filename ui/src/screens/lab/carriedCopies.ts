// The editors' copies across a row's download. The download seals the open
// working draft as its "Download copy" and opens a fresh draft holding the
// same content under new row ids; the step leaves unsaved edits out of the
// PDF, it does not drop them, so the copies made from the sealed draft go on
// over the fresh one. Ids the copies point at (a BOM line's colourway, an
// operation's thread line, a callout's operation and lines) may still be the
// sealed draft's; a save sends the fresh draft's row for each.
import type { PackView } from "../../api/replies";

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

const led = (map: IdMap, id: unknown) => (typeof id === "number" && id in map ? map[id] : id);

type Listed = Record<string, unknown>;

function rowsOf(body: unknown, key: string): Listed[] | null {
  const list = (body as Listed | null)?.[key];
  return Array.isArray(list) ? (list as Listed[]) : null;
}

// A section's body with every id of an earlier draft's row led to the open
// draft's row; a body that names none goes as it is.
export function ledOnto<B>(section: string, body: B, carried: Carried | undefined): B {
  if (!carried) return body;
  const { ids } = carried;
  const change = (key: string, row: (entry: Listed) => Listed): B => {
    const list = rowsOf(body, key);
    return list ? ({ ...body, [key]: list.map(row) } as B) : body;
  };
  if (section === "bom")
    return change("bom", (line) => ({
      ...line,
      colourway_id: led(ids.colourways, line.colourway_id),
    }));
  if (section === "construction")
    return change("construction", (op) => ({
      ...op,
      thread_bom_line_id: led(ids.bom, op.thread_bom_line_id),
    }));
  if (section === "callouts")
    return change("callouts", (callout) => ({
      ...callout,
      construction_op_id: led(ids.construction, callout.construction_op_id),
      bom_line_ids: Array.isArray(callout.bom_line_ids)
        ? callout.bom_line_ids.map((id) => led(ids.bom, id))
        : callout.bom_line_ids,
    }));
  return body;
}
