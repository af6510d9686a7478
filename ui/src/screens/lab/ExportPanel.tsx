// The PDF exports of one frozen version: a watermarked or a commercial copy
// made from its sealed snapshot, and the files already made from it.
import * as exportsApi from "../../api/exports";
import { useEffect, useEffectEvent, useRef, useState } from "react";
import { openInViewer, saveCopy } from "../../shell/files";
import type { PackExport } from "../../api/replies";
import { listOf } from "../../shell/seasons";
import { text } from "./labModel";
import { attempt } from "../../shell/request";

interface Props {
  packId: number;
  versionId: number;
  actor: number | null;
  // Changes when the pack's revisions are read again: exports made elsewhere
  // (the row's download) log one.
  reloadKey?: number;
}

// The entry's facts after its name: kind, size, day and whether a later file replaced it.
export function exportFacts(entry: PackExport): string {
  const parts = [entry.commercial ? "Commercial (clean)" : "Watermarked"];
  if (typeof entry.bytes === "number") parts.push(`${Math.round(entry.bytes / 1024)} KB`);
  if (entry.created_at) parts.push(entry.created_at.slice(0, 10));
  if (entry.superseded) parts.push("Superseded");
  return parts.join(" · ");
}

export function ExportPanel({ packId, versionId, actor, reloadKey }: Props) {
  const [entries, setEntries] = useState<PackExport[]>([]);
  const [running, setRunning] = useState<"watermarked" | "commercial" | null>(null);
  const [success, setSuccess] = useState("");
  const [error, setError] = useState("");

  // A failed read leaves the list as it was; an answer for a version no
  // longer shown is dropped.
  const shownRef = useRef(versionId);
  shownRef.current = versionId;
  const loadList = async () => {
    const read = await attempt(() => exportsApi.techPackExports(packId));
    if (!read.ok) return; // keep what is shown
    const all = listOf(read.value, "exports");
    if (shownRef.current === versionId)
      setEntries(all.filter((entry) => entry.version_id === versionId));
  };
  useEffect(() => {
    setEntries([]);
    setSuccess("");
    setError("");
  }, [packId, versionId]);
  const loadListNow = useEffectEvent(() => void loadList());
  useEffect(() => loadListNow(), [packId, versionId, reloadKey]);

  const runExport = async (commercial: boolean) => {
    setRunning(commercial ? "commercial" : "watermarked");
    setSuccess("");
    setError("");
    const exported = await attempt(async () => {
      const reply = await exportsApi.exportTechPackPdf(
        packId,
        { version_id: versionId, commercial },
        actor,
      );
      let done = commercial
        ? "Commercial PDF created ✓ — clean copy, no watermark."
        : "Watermarked PDF created ✓ — the watermark is printed on every page.";
      setSuccess(done);
      await loadList();
      const path = reply.export?.path;
      if (path) {
        const saved = await saveCopy(path, text(reply.export.file_name) || "TechPack.pdf");
        if ("savedPath" in saved) done += ` Saved to ${saved.savedPath} ✓`;
        else if ("cancelled" in saved)
          done += " Save cancelled — use Save a copy… below when ready.";
        setSuccess(done);
      }
    });
    if (!exported.ok) setError(exported.message || "The export failed.");
    setRunning(null);
  };

  const open = async (entry: PackExport) => {
    const opened = await attempt(() => openInViewer(text(entry.path)));
    if (!opened.ok) setError(opened.message);
    else if ("unavailable" in opened.value)
      setSuccess(`PDF is in the workspace at ${text(entry.path)}`);
  };
  const save = async (entry: PackExport) => {
    const copied = await attempt(() =>
      saveCopy(text(entry.path), text(entry.file_name) || "TechPack.pdf"),
    );
    if (!copied.ok) return setError(copied.message);
    const saved = copied.value;
    if ("savedPath" in saved) setSuccess(`PDF saved to ${saved.savedPath} ✓`);
    else if ("unavailable" in saved) setSuccess(`PDF is in the workspace at ${text(entry.path)}`);
  };

  return (
    <div className="card export-panel" data-testid="export-panel">
      <h4>📄 Export PDF</h4>
      <p className="hint">
        The PDF is rendered from this frozen version exactly as sealed — later edits to the working
        draft never change it. Every page carries the style code, version and snapshot fingerprint.
      </p>
      <div className="chart-row">
        <button
          type="button"
          className="btn small"
          disabled={running !== null}
          onClick={() => void runExport(false)}
        >
          {running === "watermarked" ? "Rendering…" : "Export watermarked PDF"}
        </button>
        <button
          type="button"
          className="btn ghost small"
          disabled={running !== null}
          onClick={() => void runExport(true)}
        >
          {running === "commercial" ? "Rendering…" : "Export commercial PDF"}
        </button>
      </div>
      {success && <p className="good">{success}</p>}
      {error && <p className="error">{error}</p>}
      {entries.length > 0 && (
        <>
          <h4>Exports of this version</h4>
          {entries.map((entry) => (
            <div className="export-entry" key={entry.asset_id} data-testid="export-entry">
              <b>{text(entry.file_name) || `Export ${entry.asset_id}`}</b> · {exportFacts(entry)}{" "}
              <button type="button" className="btn ghost small" onClick={() => void open(entry)}>
                Open PDF
              </button>
              <button type="button" className="btn ghost small" onClick={() => void save(entry)}>
                Save a copy…
              </button>
            </div>
          ))}
        </>
      )}
    </div>
  );
}
