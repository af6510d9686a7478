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

// Which editors a change came from: each group of editors keeps its copies
// through its own saves and takes the reloaded pack after a change elsewhere.
export type Origin = "card" | "advanced" | "outside";

interface Inputs {
  actor: number | null;
  mayLeave: () => Promise<boolean>;
  loadList: () => Promise<void>;
  setError: (message: string | null) => void;
  setMessage: (message: string | null) => void;
}

export function useOpenPack({ actor, mayLeave, loadList, setError, setMessage }: Inputs) {
  const [open, setOpen] = useState<OpenPack | null>(null);
  const [epochs, setEpochs] = useState({ card: 0, advanced: 0, links: 0 });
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
  const openPack = async (id: number) => {
    if (id !== open?.doc.id && !(await mayLeave())) return;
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

  // A change replaces the open pack; the editors of other groups start again from it.
  const changed = (origin: Origin, doc: PackView, section?: string) => {
    setOpen((now) => (now ? { ...now, doc } : now));
    setEpochs((now) => ({
      card: origin === "card" ? now.card : now.card + 1,
      advanced: origin === "advanced" ? now.advanced : now.advanced + 1,
      links: section === "bom" || section === "construction" ? now.links + 1 : now.links,
    }));
    if (open)
      void attempt(() => labApi.techPackRevisions(open.doc.id)).then((read) => {
        if (!read.ok) return;
        const revisions = listOf(read.value, "revisions");
        setOpen((now) => (now ? { ...now, revisions } : now));
      });
  };
  const saveSection =
    (origin: Origin): SectionSave =>
    async (section, body) => {
      if (!open) throw new Error("no pack is open");
      const doc = await labApi.updatePackSection(open.doc.id, section, body, actor);
      changed(origin, doc, section);
      return doc;
    };
  const saveDetails = (origin: Origin) => (fields: Body) =>
    saveSection(origin)("details", { ...(open?.doc.details ?? {}), ...fields });
  const saveHeader = async (body: labApi.PackHeaderBody) => {
    if (!open) return;
    const record = await labApi.updateTechPack(open.doc.id, body, actor);
    setOpen((now) => (now ? { ...now, doc: { ...now.doc, ...record } } : now));
  };
  const linkAsset = async (body: labApi.AssetLinkBody) => {
    if (!open) throw new Error("no pack is open");
    const doc = await labApi.linkPackAsset(open.doc.id, joinActor(body, actor));
    changed("advanced", doc);
    return doc;
  };
  // Answers the chart cells left out because they held no number.
  const applyChart = async (body: labApi.ApplyChartBody): Promise<string[]> => {
    if (!open) return [];
    const applied = await labApi.applySizeChart(open.doc.id, body, actor);
    const fresh = await readPack(open.doc.id);
    setOpen(fresh);
    changed("outside", fresh.doc, "poms");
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
    epochs,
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
