// The lifecycle of the Lab's packs: the open pack approved, unlocked or frozen
// with its note, and a row's approve or unlock, each refreshing everything.
import * as labApi from "../../api/lab";
import { useState } from "react";
import type { Ask, DroppingStep } from "../../shell/confirmations";
import { approvePackQuestion, mayDropUnsaved } from "../../shell/confirmations";
import { useAction } from "../../shell/request";
import type { PackRow } from "../../api/replies";
import { text } from "./labModel";
import type { OpenPack } from "./useOpenPack";

interface Inputs {
  open: OpenPack | null;
  actor: number | null;
  ask: Ask;
  // The sections of the open pack's working draft holding unsaved edits.
  unsavedDraft: () => string[];
  refresh: () => Promise<void>;
  setError: (message: string | null) => void;
  setMessage: (message: string | null) => void;
}

export function usePackLifecycle(inputs: Inputs) {
  const { open, actor, ask, unsavedDraft, refresh, setError, setMessage } = inputs;
  const { busy, run } = useAction();
  const [freezeNote, setFreezeNote] = useState("");

  // The answer goes to the Lab's own message line, a failure to its error card.
  const lifecycle = async (work: () => Promise<string>) => {
    setMessage(null);
    const done = await run(work);
    if (done.ok) setMessage(done.value);
    else setError(done.message);
  };
  // Sealing the working draft leaves out its unsaved edits: asked first.
  const sealAsked = (step: Extract<DroppingStep, "freeze" | "approve">) =>
    mayDropUnsaved(ask, unsavedDraft(), step);
  const approve = async () => {
    if (!open || !(await sealAsked("approve"))) return;
    if (!(await ask(approvePackQuestion(text(open.doc.style?.name))))) return;
    await lifecycle(async () => {
      const id = open!.doc.id;
      await labApi.approveTechPack(id, { for: "bulk" }, actor);
      await refresh();
      return "Tech pack approved — locked for production ✓";
    });
  };
  const unlock = () =>
    lifecycle(async () => {
      await labApi.unlockTechPack(open!.doc.id, actor);
      await refresh();
      return "Pack unlocked — edit it, then approve again to freeze a new version.";
    });
  const freeze = async () => {
    if (!(await sealAsked("freeze"))) return;
    await lifecycle(async () => {
      const note = freezeNote.trim();
      await labApi.freezeTechPackVersion(open!.doc.id, note ? { change_summary: note } : {}, actor);
      setFreezeNote("");
      await refresh();
      return "Version frozen — the sealed copy is immutable and a fresh working draft is open ✓";
    });
  };
  // A row's approve asks the same as the card's when the row is the open pack.
  const confirmRowApprove = async (pack: PackRow) => {
    if (pack.id === open?.doc.id && !(await sealAsked("approve"))) return false;
    return ask(approvePackQuestion(text(pack.style_name) || "Untitled style"));
  };
  // A row's download or send takes the stored pack: on the open pack, its
  // unsaved edits are asked about first (before the send's own question).
  const confirmRowStep = (pack: PackRow, step: Extract<DroppingStep, "download" | "send">) =>
    pack.id !== open?.doc.id ? Promise.resolve(true) : mayDropUnsaved(ask, unsavedDraft(), step);

  // A row action: its own busy label and message line, then everything refreshed.
  const rowAction = async (id: number, work: "approve" | "unlock") => {
    if (work === "approve") {
      await labApi.approveTechPack(id, { for: "bulk" }, actor);
    } else {
      await labApi.unlockTechPack(id, actor);
    }
    await refresh();
    return work === "approve"
      ? "Tech pack approved — locked for production ✓"
      : "Pack unlocked — you can edit it again. The approved version stays on record.";
  };

  return {
    busy,
    freezeNote,
    setFreezeNote,
    approve,
    unlock,
    freeze,
    rowAction,
    confirmRowApprove,
    confirmRowStep,
  };
}

export type PackLifecycle = ReturnType<typeof usePackLifecycle>;
