// The pack open in the Lab: its document, versions and revisions read
// together, the sealed copy viewed instead of the draft, and the saves of its
// sections, header, assets and size chart, each replacing the open pack.
import { joinActor } from "../../api/client";
import * as labApi from "../../api/lab";
import { useState } from "react";
import type { Body } from "../../api/transport";
import type { PackVersion, PackView, Revision } from "../../api/replies";
import { attempt } from "../../shell/request";
import { listOf } from "../../shell/seasons";
import type { SectionSave } from "./sectionEditor";
import { sealedFromReply, type SealedVersion } from "./SealedVersionView";

export interface OpenPack {
  doc: PackView;
  versions: PackVersion[];
  revisions: Revision[];
}

interface Inputs {
  actor: number | null;
  mayLeave: () => Promise<boolean>;
  loadList: () => Promise<void>;
  setError: (message: string | null) => void;
  setMessage: (message: string | null) => void;
}

export function useOpenPack({ actor, mayLeave, loadList, setError, setMessage }: Inputs) {
  const [open, setOpen] = useState<OpenPack | null>(null);
  const [sealed, setSealed] = useState<SealedVersion | null>(null);

  const readPack = async (id: number): Promise<OpenPack> => {
    const [doc, versions, revisions] = await Promise.all([
      labApi.techPack(id),
      labApi.techPackVersions(id),
      labApi.techPackRevisions(id),
    ]);
    return {
      doc,
      versions: listOf(versions, "versions"),
      revisions: listOf(revisions, "revisions"),
    };
  };
  // `asked`: the user already agreed to leave the open pack (a pack being made asks first).
  const openPack = async (id: number, asked = false) => {
    if (!asked && id !== open?.doc.id && !(await mayLeave())) return;
    setError(null);
    setSealed(null);
    setMessage(null);
    const read = await attempt(() => readPack(id));
    if (!read.ok) return setError(read.message);
    setOpen(read.value);
    window.setTimeout(
      () =>
        document.getElementById("tpEditor")?.scrollIntoView({ behavior: "smooth", block: "start" }),
      60,
    );
  };
  const reload = async () => {
    if (!open) return;
    const read = await attempt(() => readPack(open.doc.id));
    if (read.ok) setOpen(read.value);
    else setError(read.message);
  };
  const refresh = async () => {
    await loadList();
    await reload();
  };

  // A change replaces the open pack (unless another pack was opened since);
  // every editor's copy moves onto it, keeping what is typed and not saved.
  const changed = (doc: PackView) => {
    setOpen((now) => (now && now.doc.id === doc.id ? { ...now, doc } : now));
    void attempt(() => labApi.techPackRevisions(doc.id)).then((read) => {
      if (!read.ok) return;
      const revisions = listOf(read.value, "revisions");
      setOpen((now) => (now && now.doc.id === doc.id ? { ...now, revisions } : now));
    });
  };
  const saveSection: SectionSave = async (section, body) => {
    if (!open) throw new Error("no pack is open");
    const doc = await labApi.updatePackSection(open.doc.id, section, body, actor);
    changed(doc);
    return doc;
  };
  // The core writes only the members a details body carries, so the fields
  // given go alone: a save never writes back fields another details save
  // stored while it was on the way.
  const saveDetails = (fields: Body) => saveSection("details", fields);
  const saveHeader = async (body: labApi.PackHeaderBody) => {
    if (!open) return;
    const id = open.doc.id;
    const record = await labApi.updateTechPack(id, body, actor);
    setOpen((now) => (now && now.doc.id === id ? { ...now, doc: { ...now.doc, ...record } } : now));
  };
  const linkAsset = async (body: labApi.AssetLinkBody) => {
    if (!open) throw new Error("no pack is open");
    const doc = await labApi.linkPackAsset(open.doc.id, joinActor(body, actor));
    changed(doc);
    return doc;
  };
  // Answers the chart cells left out because they held no number.
  const applyChart = async (body: labApi.ApplyChartBody): Promise<string[]> => {
    if (!open) return [];
    const applied = await labApi.applySizeChart(open.doc.id, body, actor);
    const fresh = await readPack(open.doc.id);
    setOpen((now) => (now && now.doc.id === fresh.doc.id ? fresh : now));
    return applied.chart_cells_left_out ?? [];
  };

  const viewSealed = async (versionId: number) => {
    if (!open || !(await mayLeave())) return;
    const read = await attempt(() => labApi.techPackVersion(open.doc.id, versionId));
    if (read.ok) setSealed(sealedFromReply(read.value));
    else setError(read.message);
  };

  return {
    open,
    sealed,
    setSealed,
    openPack,
    refresh,
    saveSection,
    saveDetails,
    saveHeader,
    linkAsset,
    applyChart,
    viewSealed,
  };
}

export type OpenPackState = ReturnType<typeof useOpenPack>;
