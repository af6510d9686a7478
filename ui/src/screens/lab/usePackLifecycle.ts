// The lifecycle of the Lab's packs: the open pack approved, unlocked or frozen
// with its note, and a row's approve or unlock, each refreshing everything.
import * as labApi from "../../api/lab";
import { useState } from "react";
import { withActor } from "../../shell/acting";
import type { Ask } from "../../shell/confirmations";
import { approvePackQuestion } from "../../shell/confirmations";
import { attempt } from "../../shell/request";
import { text } from "./labModel";
import type { OpenPack } from "./useOpenPack";

interface Inputs {
  open: OpenPack | null;
  actor: number | null;
  ask: Ask;
  refresh: () => Promise<void>;
  setError: (message: string | null) => void;
  setMessage: (message: string | null) => void;
}

export function usePackLifecycle({ open, actor, ask, refresh, setError, setMessage }: Inputs) {
  const [busy, setBusy] = useState(false);
  const [freezeNote, setFreezeNote] = useState("");

  const lifecycle = async (work: () => Promise<string>) => {
    setBusy(true);
    setMessage(null);
    const done = await attempt(work);
    if (done.ok) setMessage(done.value);
    else setError(done.message);
    setBusy(false);
  };
  const approve = async () => {
    if (!open || !(await ask(approvePackQuestion(text(open.doc.style?.name))))) return;
    await lifecycle(async () => {
      const id = open!.doc.id;
      await labApi.approveTechPack(id, withActor({ for: "bulk" }, actor));
      await refresh();
      return "Tech pack approved — locked for production ✓";
    });
  };
  const unlock = () =>
    lifecycle(async () => {
      await labApi.unlockTechPack(open!.doc.id, withActor({}, actor));
      await refresh();
      return "Pack unlocked — edit it, then approve again to freeze a new version.";
    });
  const freeze = () =>
    lifecycle(async () => {
      const note = freezeNote.trim();
      await labApi.freezeTechPackVersion(
        open!.doc.id,
        withActor(note ? { change_summary: note } : {}, actor),
      );
      setFreezeNote("");
      await refresh();
      return "Version frozen — the sealed copy is immutable and a fresh working draft is open ✓";
    });

  // A row action: its own busy label and message line, then everything refreshed.
  const rowAction = async (id: number, work: "approve" | "unlock") => {
    if (work === "approve") {
      await labApi.approveTechPack(id, withActor({ for: "bulk" }, actor));
    } else {
      await labApi.unlockTechPack(id, withActor({}, actor));
    }
    await refresh();
    return work === "approve"
      ? "Tech pack approved — locked for production ✓"
      : "Pack unlocked — you can edit it again. The approved version stays on record.";
  };

  return { busy, freezeNote, setFreezeNote, approve, unlock, freeze, rowAction };
}

export type PackLifecycle = ReturnType<typeof usePackLifecycle>;
