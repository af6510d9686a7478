// An editor's local copy of what it edits and the status of its save, shared
// by the Tech Pack Lab's sections and the cost sheet editor.
import { useCallback, useState, type SetStateAction } from "react";
import { freshCopy, holdsEdits, settleCopy, type CopyLead, type CopyState } from "./copyRebase";
import { attempt } from "./request";
import { useReportEdits, useTracksEdits } from "./unsavedEdits";

// An editable copy of `make()`, made again only when `syncKey` changes. When
// what `make()` gives changes under the same key (a save of this editor or of
// another one, a reload), the copy moves onto it: what the user changed
// stays, the rest shows what is stored (see rebase). After its own save an
// editor hands `saved` the copy it sent, so that what was sent shows as
// stored and a key typed while the save ran stays an edit.
// `edited` tells whether the copy holds edits: whether it differs from what is
// stored; inside an UnsavedScope the copy reports it too. A copy that goes on
// over a new draft under the same key is led onto that draft's rows by `lead`.
export function useSyncedCopy<T>(
  syncKey: string,
  make: () => T,
  lead?: CopyLead<T>,
): [T, (next: SetStateAction<T>) => void, (sent: T) => void, boolean] {
  const stored = make();
  const [state, setState] = useState<CopyState<T>>(() => freshCopy(syncKey, stored, lead?.draft));
  const settled = settleCopy(state, syncKey, stored, lead);
  // Adjusting state while rendering: React renders again before showing it.
  if (settled !== state) setState(settled);
  const setCopy = useCallback(
    (next: SetStateAction<T>) =>
      setState((now) => ({
        ...now,
        copy: typeof next === "function" ? (next as (copy: T) => T)(now.copy) : next,
      })),
    [],
  );
  const saved = useCallback((sent: T) => setState((now) => ({ ...now, sent: { copy: sent } })), []);
  const edited = holdsEdits(settled, stored);
  const tracked = useTracksEdits();
  useReportEdits(tracked && edited);
  return [settled.copy, setCopy, saved, edited];
}

export const SAVED = "Saved ✓";

// The status beside a form: a save's success text stands only while the form
// holds what was saved (`edited` is false: useSyncedCopy's fourth value), and
// goes once the form differs from it, so it never sits beside edits typed
// after the save. Any other status (a failure, "Saving…") stays as it is.
export function statusBesideForm<S extends string | null>(
  status: S,
  success: string,
  edited: boolean,
): S | "" {
  return edited && status === success ? "" : status;
}

// "Saving…", then the success text, or "⚠ {message}" with the failure passed
// on. Given whether the form holds edits, "Saved ✓" goes once it does
// (statusBesideForm); a success text of its own (a regrade's preview, which
// stands beside the edits it made) stays. A status belongs to the `owner` it
// was said of (the pack and version a section edits): another owner starts
// with none, and a save begun for one never speaks for the next.
export function useSaveStatus(edited = false, owner = "") {
  const [said, setSaid] = useState({ owner, status: "" });
  const status = said.owner === owner ? said.status : "";
  const setStatus = (next: string) => setSaid({ owner, status: next });
  const run = async <T>(work: () => Promise<T>, success = SAVED): Promise<T> => {
    setStatus("Saving…");
    const saved = await attempt(work);
    if (!saved.ok) {
      setStatus(`⚠ ${saved.message}`);
      throw saved.failure;
    }
    setStatus(success);
    return saved.value;
  };
  return { status: statusBesideForm(status, SAVED, edited), setStatus, run };
}

// Runs a save whose failure is already shown as the status.
export function quietly(promise: Promise<unknown>): void {
  promise.catch(() => undefined);
}
