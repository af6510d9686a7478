// An editor's local copy of what it edits and the status of its save, shared
// by the Tech Pack Lab's sections and the cost sheet editor.
import { useState, type SetStateAction } from "react";
import { attempt } from "./request";
import { useReportEdits, useTracksEdits } from "./unsavedEdits";

// An editable copy of `make()`, made again only when `syncKey` changes.
// Inside an UnsavedScope it also reports whether it holds edits: it does when
// it differs from the copy as saved, which is the copy as made, or the copy as
// it stood when the pack moved under it (its own save answered).
export function useSyncedCopy<T>(
  syncKey: string,
  make: () => T,
): [T, (next: SetStateAction<T>) => void] {
  const [copy, setCopy] = useState<T>(make);
  const [seededWith, setSeededWith] = useState(syncKey);
  const tracked = useTracksEdits();
  const held = tracked ? JSON.stringify(make()) : "";
  const [saved, setSaved] = useState({ held, copy: held });
  if (seededWith !== syncKey) {
    // Adjusting state while rendering: React renders again before showing it.
    setSeededWith(syncKey);
    setCopy(make());
    setSaved({ held, copy: held });
  } else if (saved.held !== held) {
    setSaved({ held, copy: JSON.stringify(copy) });
  }
  useReportEdits(
    tracked && seededWith === syncKey && saved.held === held && JSON.stringify(copy) !== saved.copy,
  );
  return [copy, setCopy];
}

// "Saving…", then the success text, or "⚠ {message}" with the failure passed on.
export function useSaveStatus() {
  const [status, setStatus] = useState("");
  const run = async <T>(work: () => Promise<T>, success = "Saved ✓"): Promise<T> => {
    setStatus("Saving…");
    const saved = await attempt(work);
    if (!saved.ok) {
      setStatus(`⚠ ${saved.message}`);
      throw saved.failure;
    }
    setStatus(success);
    return saved.value;
  };
  return { status, setStatus, run };
}

// Runs a save whose failure is already shown as the status.
export function quietly(promise: Promise<unknown>): void {
  promise.catch(() => undefined);
}
