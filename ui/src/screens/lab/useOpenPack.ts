// The pack open in the Lab: its document, versions and revisions read
// together, the sealed copy viewed instead of the draft, and the saves of its
// sections, header, assets and size chart, each replacing the open pack.
import { joinActor } from "../../api/client";
import * as labApi from "../../api/lab";
import { useRef, useState } from "react";
import type { Body } from "../../api/transport";
import type { PackVersion, PackView, Revision } from "../../api/replies";
import { attempt } from "../../shell/request";
import { listOf } from "../../shell/seasons";
import type { SectionSave } from "./sectionEditor";
import { sealedFromReply, type SealedVersion } from "./SealedVersionView";
import { carriedOnto, type Carried } from "./carriedCopies";

export interface OpenPack {
  doc: PackView;
  versions: PackVersion[];
  revisions: Revision[];
  // The editors' copies this draft took over from the one a download sealed.
  carried?: Carried;
}

// The open pack after a reply for pack `id`: changed only while that pack is
// still the one open. A reply can land after another pack was opened (or the
// pack closed); it must not put its pack back.
export function whileOpen(
  now: OpenPack | null,
  id: number,
  change: (pack: OpenPack) => OpenPack,
): OpenPack | null {
  return now && now.doc.id === id ? change(now) : now;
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
  // Working versions a row's download sealed as its "Download copy".
  const sealedForDownload = useRef(new Set<number>());
  const changeWhileOpen = (id: number, change: (pack: OpenPack) => OpenPack) =>
    setOpen((now) => whileOpen(now, id, change));
  // The open pack moved onto a newer view of it, its editors' copies with it
  // where that view's draft carries them.
  const movedOnto = (now: OpenPack, next: OpenPack): OpenPack => ({
    ...next,
    carried: carriedOnto(now, next.doc, sealedForDownload.current),
  });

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
    // The pack open already is read again: what its editors hold stays.
    setOpen((now) => (now?.doc.id === id ? movedOnto(now, read.value) : read.value));
    window.setTimeout(
      () =>
        document.getElementById("tpEditor")?.scrollIntoView({ behavior: "smooth", block: "start" }),
      60,
    );
  };
  const reload = async () => {
    if (!open) return;
    const id = open.doc.id;
    const read = await attempt(() => readPack(id));
    if (read.ok) changeWhileOpen(id, (now) => movedOnto(now, read.value));
    else setError(read.message);
  };
  const refresh = async () => {
    await loadList();
    await reload();
  };

  // A change replaces the open pack (unless another pack was opened since);
  // every editor's copy moves onto it, keeping what is typed and not saved.
  const changed = (doc: PackView) => {
    changeWhileOpen(doc.id, (now) => movedOnto(now, { ...now, doc }));
    void attempt(() => labApi.techPackRevisions(doc.id)).then((read) => {
      if (!read.ok) return;
      const revisions = listOf(read.value, "revisions");
      changeWhileOpen(doc.id, (now) => ({ ...now, revisions }));
    });
  };
  const saveSection: SectionSave = async (section, body) => {
    if (!open) throw new Error("no pack is open");
    // The editors' copies were led onto this draft's rows when it came: a
    // body names the rows it shows.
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
    changeWhileOpen(id, (now) => ({ ...now, doc: { ...now.doc, ...record } }));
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
    const id = open.doc.id;
    const applied = await labApi.applySizeChart(id, body, actor);
    const fresh = await readPack(id);
    changeWhileOpen(id, (now) => movedOnto(now, fresh));
    return applied.chart_cells_left_out ?? [];
  };

  // A row's download sealed version `versionId` of pack `id`: when it is the
  // open draft, the draft opened after it takes over the editors' copies.
  const downloadSealed = (id: number, versionId: number | undefined) => {
    if (versionId !== undefined && open?.doc.id === id && open.doc.version?.id === versionId)
      sealedForDownload.current.add(versionId);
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
    downloadSealed,
  };
}

export type OpenPackState = ReturnType<typeof useOpenPack>;
