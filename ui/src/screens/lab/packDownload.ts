// "Download" from a pack row. The core's download freezes a "Download copy" of
// an unlocked pack's working draft before it exports it; the row asks for
// that copy only when the draft can export and differs from the latest frozen
// version. An unchanged draft is exported from that version as it stands.
import * as exportsApi from "../../api/exports";
import * as labApi from "../../api/lab";
import { safeFileName, saveCopy } from "../../shell/files";
import type {
  PackExport,
  PackRow,
  PackVersion,
  PackView,
  Revision,
  ValidationReport,
} from "../../api/replies";
import { listOf } from "../../shell/seasons";
import { text } from "./labModel";
import { versionLabel } from "../../shell/packLabels";
import type { Snapshot } from "./sealedSnapshot";
import { sealedFromReply } from "./SealedVersionView";

// Revision events that leave a version's content as it was.
const CONTENT_KEEPING_EVENTS = ["exported", "locked", "unlocked", "rfq_sent", "note"];

// The pack record's fields that a snapshot copies, by their snapshot key.
const HEADER_FIELDS: [snapshotKey: string, viewKey: string][] = [
  ["base_size", "base_size"],
  ["compliance_mode", "compliance_mode"],
  ["lifecycle_status", "status"],
  ["measurement_condition", "measurement_condition"],
  ["measurement_unit", "measurement_unit"],
  ["size_set", "size_set"],
  ["source", "source"],
  ["style", "style"],
];

function same(a: unknown, b: unknown): boolean {
  return JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
}

function assetLinks(assets: unknown): unknown[] {
  if (!Array.isArray(assets)) return [];
  return assets.map((a: { asset_id?: unknown; role?: unknown; caption?: unknown }) => [
    a?.asset_id ?? null,
    a?.role ?? null,
    a?.caption ?? null,
  ]);
}

export function latestFrozen(versions: PackVersion[]): PackVersion | null {
  const frozen = versions.filter((version) => version.is_frozen || version.issued_at);
  return frozen[frozen.length - 1] ?? null;
}

// Whether the working draft still holds what `frozen` sealed: the draft is the
// one that freeze opened, nothing but content-keeping events were logged since
// (section saves log theirs), and the pack's own fields, which edits change
// without a log entry, and the linked files equal the sealed ones. Any doubt
// answers false: a needless copy is better than a stale PDF.
export function unchangedSince(
  doc: PackView,
  frozen: PackVersion,
  snapshot: Snapshot,
  revisions: Revision[],
): boolean {
  let freezeAt = -1;
  revisions.forEach((revision, index) => {
    if (revision.event_type === "frozen" && revision.version_id === frozen.id) freezeAt = index;
  });
  if (freezeAt < 0) return false;
  const opened = revisions[freezeAt].field_summary?.new_working_version_id;
  if (opened === undefined || opened !== doc.version?.id) return false;
  if (
    revisions
      .slice(freezeAt + 1)
      .some((revision) => !CONTENT_KEEPING_EVENTS.includes(text(revision.event_type)))
  )
    return false;
  const sealed = snapshot as Record<string, unknown>;
  const view = doc as unknown as Record<string, unknown>;
  if (!HEADER_FIELDS.every(([sealedKey, viewKey]) => same(sealed[sealedKey], view[viewKey])))
    return false;
  return same(assetLinks(sealed.assets), assetLinks(doc.assets));
}

export interface Issue {
  code?: string;
  section?: string;
  message?: string;
}

// The refusal a download would meet, worded as the core words the export's.
export function blockerRefusal(report: ValidationReport, label: string): string | null {
  const blockers = (report.blockers ?? []) as Issue[];
  if (blockers.length === 0) return null;
  return `${blockers.length} blocker(s) stop ${label} from exporting — first: ${text(blockers[0].message)}`;
}

export function downloadName(
  pack: PackRow,
  doc: PackView | null | undefined,
  entry: PackExport,
): string {
  const style = safeFileName(text(pack.style_name) || "style");
  // The label of the version the file was drawn from; the working draft's
  // label is the one a fresh download copy takes.
  const version = safeFileName(text(entry.version_label) || versionLabel(doc, pack.version_label));
  return `TechPack-${style}-${version}.pdf`;
}

export interface RowExport {
  entry: PackExport;
  name: string;
  savedPath?: string;
}

export interface RowDownload {
  exported: RowExport;
  message: string;
}

// The row's download, as far as the file in the workspace: which version is
// exported, or why nothing is.
async function exportForRow(
  pack: PackRow,
  actor: number | null,
): Promise<{ entry: PackExport; doc: PackView }> {
  const [doc, versionsReply, revisionsReply] = await Promise.all([
    labApi.techPack(pack.id),
    labApi.techPackVersions(pack.id),
    labApi.techPackRevisions(pack.id),
  ]);
  const frozen = latestFrozen(listOf(versionsReply, "versions"));
  const body = { commercial: false };
  // A locked pack with a frozen version exports that version; otherwise the
  // core seals the draft, which must pass the readiness check.
  if (!(doc.locked && frozen)) {
    if (frozen && !doc.locked) {
      const sealed = sealedFromReply(await labApi.techPackVersion(pack.id, frozen.id));
      if (unchangedSince(doc, frozen, sealed.snapshot, listOf(revisionsReply, "revisions"))) {
        const reply = await exportsApi.exportTechPackPdf(
          pack.id,
          { ...body, version_id: frozen.id },
          actor,
        );
        return { entry: reply.export, doc };
      }
    }
    const readiness = await labApi.validateTechPack(pack.id);
    const refusal = blockerRefusal(
      readiness.validation ?? {},
      versionLabel(doc, pack.version_label),
    );
    if (refusal) throw new Error(refusal);
  }
  const reply = await exportsApi.downloadTechPack(pack.id, body, actor);
  return { entry: reply.export, doc };
}

// Exports the pack and offers to save a copy; the text is the row's message.
export async function downloadFromRow(
  pack: PackRow,
  actor: number | null,
  onExported: (exported: RowExport) => void,
): Promise<string> {
  const { entry, doc } = await exportForRow(pack, actor);
  const exported: RowExport = { entry, name: downloadName(pack, doc, entry) };
  onExported(exported);
  if (!entry.path) return "Tech pack PDF created ✓";
  const saved = await saveCopy(entry.path, exported.name);
  if ("savedPath" in saved) {
    onExported({ ...exported, savedPath: saved.savedPath });
    return `Tech pack PDF saved to ${saved.savedPath} ✓`;
  }
  if ("cancelled" in saved)
    return "Tech pack PDF created ✓ — save cancelled; use Save a copy… when ready.";
  return `Tech pack PDF created ✓ — saved in the workspace at ${entry.path}`;
}
