// What every section editor of the Lab shares: the save it is given, its
// props and its rows kept as an editable copy of the pack's.
import type { Section, SectionBodies } from "../../api/lab";
import type { PackView } from "../../api/replies";
import type { CopyLead } from "../../shell/copyRebase";
import { useSyncedCopy } from "../../shell/editedCopy";
import type { Carried } from "./carriedCopies";

// Saves one section; the reply, the new pack view, replaces the open pack.
export type SectionSave = <S extends Section>(
  section: S,
  body: SectionBodies[S],
) => Promise<PackView>;

export interface EditorProps {
  doc: PackView;
  readOnly: boolean;
  syncKey: string;
  onSave: SectionSave;
  // The copies the open draft took over from the one a download sealed.
  carried?: Carried;
}

// A section's rows as an editable copy (kept in step with the pack by `syncKey`), a row patched or
// removed, `saved`, told the rows a save sent once it answered, and whether they hold
// edits (useSyncedCopy); `lead` points rows copied from an earlier draft at the open one's.
export function useRows<T>(syncKey: string, make: () => T[], lead?: CopyLead<T[]>) {
  const [rows, setRows, saved, edited] = useSyncedCopy(syncKey, make, lead);
  const patch = (index: number, change: Partial<T>) =>
    setRows((list) => list.map((row, i) => (i === index ? { ...row, ...change } : row)));
  const remove = (index: number) => setRows((list) => list.filter((_, i) => i !== index));
  return { rows, setRows, patch, remove, saved, edited };
}
