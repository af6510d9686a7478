// An editor's copy moved onto a newer stored value: what the user changed
// stays, everything else takes the new value. One screen has several editors
// over one pack; a save from one must neither drop another's unsaved edits
// nor leave it showing a value that is no longer stored.

type Plain = Record<string, unknown>;

function isPlain(value: unknown): value is Plain {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Deep equality of JSON-like values; the order of an object's keys does not count.
export function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    return a.every((item, i) => sameValue(item, b[i]));
  }
  if (!isPlain(a) || !isPlain(b)) return false;
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const key of keys) {
    // A missing key and an undefined one read the same.
    if (!sameValue(a[key], b[key])) return false;
  }
  return true;
}

// The members of `fields` whose value differs from `stored`'s: what a save of
// them changes. An editor that sends only these never writes back a member
// another save stored while its own was on the way.
export function changedMembers(fields: Plain, stored: Plain): Plain {
  return Object.fromEntries(
    Object.entries(fields).filter(([key, value]) => !sameValue(value, stored[key])),
  );
}

// The stored id of a row, else the key an editor gave it, when it has one.
function rowId(row: unknown): unknown {
  return isPlain(row) ? (row.id ?? row.key) : undefined;
}

// Rows are merged one by one only while each place holds the same row in all
// three lists: the user neither added, removed nor moved one, and the stored
// list kept them (a row first sent without an id may come back with one).
function sameRows(base: unknown[], mine: unknown[], theirs: unknown[]): boolean {
  if (base.length !== mine.length || base.length !== theirs.length) return false;
  return base.every((row, i) => {
    if (!isPlain(row) || !isPlain(mine[i]) || !isPlain(theirs[i])) return false;
    const id = rowId(row);
    if (rowId(mine[i]) !== id) return false;
    return id === undefined || rowId(theirs[i]) === id;
  });
}

// `mine` is the copy, made from `base` and edited since; `theirs` is the value
// now stored. A part the user left as in `base` takes `theirs`; a part the
// store left as in `base` keeps `mine`; where both changed, `mine` stays, so
// nothing typed is lost (it stays an unsaved edit). Objects merge key by key,
// lists of rows row by row while their rows line up; any other list is one value.
export function rebase<T>(base: unknown, mine: T, theirs: T): T {
  if (sameValue(mine, base)) return theirs;
  if (sameValue(theirs, base) || sameValue(mine, theirs)) return mine;
  if (isPlain(base) && isPlain(mine) && isPlain(theirs)) {
    const merged: Plain = {};
    for (const key of new Set([...Object.keys(mine), ...Object.keys(theirs)])) {
      const value = rebase(base[key], mine[key], theirs[key]);
      if (value !== undefined) merged[key] = value;
    }
    return merged as T;
  }
  if (
    Array.isArray(base) &&
    Array.isArray(mine) &&
    Array.isArray(theirs) &&
    sameRows(base, mine, theirs)
  ) {
    return mine.map((row, i) => rebase(base[i], row, theirs[i])) as T;
  }
  return mine;
}

// A synced copy between renders: the sync key it was made under, the stored
// value it rests on, the copy itself, and — once its own save has answered —
// the copy that save sent; `draft`, where the copy follows rows from one draft
// onto the next, is the draft it was last led onto (see CopyLead).
export interface CopyState<T> {
  key: string;
  base: T;
  copy: T;
  sent: { copy: T } | null;
  draft?: string;
}

// A copy that goes on over another draft under the same sync key names rows
// of the draft it was made from; `onto` points what it names at the rows of
// `draft`, the draft now open. Each draft leads the copy once, when it comes.
export interface CopyLead<T> {
  draft: string;
  onto: (value: T) => T;
}

export function freshCopy<T>(key: string, stored: T, draft?: string): CopyState<T> {
  return { key, base: stored, copy: stored, sent: null, draft };
}

// The copy, what it rests on and what its save sent, all pointed at the rows
// of the draft `lead` names: one lead for all three, so an edit stays an edit
// and a part left alone still reads as left alone.
function ledState<T>(state: CopyState<T>, lead: CopyLead<T> | undefined): CopyState<T> {
  if (!lead || state.draft === lead.draft) return state;
  return {
    ...state,
    base: lead.onto(state.base),
    copy: lead.onto(state.copy),
    sent: state.sent && { copy: lead.onto(state.sent.copy) },
    draft: lead.draft,
  };
}

// The state for this render, given the sync key and the value now stored:
// made again under a new key; led onto a new draft's rows when one came under
// the same key; moved onto the stored value when the pack moved under it —
// from what its own save sent when that save is the reason, so the reply's
// form of what was sent shows and a key typed meanwhile stays an edit; the
// same state otherwise.
export function settleCopy<T>(
  state: CopyState<T>,
  key: string,
  stored: T,
  lead?: CopyLead<T>,
): CopyState<T> {
  if (state.key !== key) return freshCopy(key, stored, lead?.draft);
  const led = ledState(state, lead);
  const draft = led.draft;
  if (led.sent !== null)
    return { key, base: stored, copy: rebase(led.sent.copy, led.copy, stored), sent: null, draft };
  if (sameValue(led.base, stored)) return led;
  return { key, base: stored, copy: rebase(led.base, led.copy, stored), sent: null, draft };
}

// Whether the copy holds edits: it differs from what is stored.
export function holdsEdits<T>(state: CopyState<T>, stored: T): boolean {
  return !sameValue(state.copy, stored);
}
