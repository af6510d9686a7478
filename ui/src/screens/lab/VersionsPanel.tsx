// The open pack's frozen versions, one viewed sealed or exported, and the
// working draft frozen as the next.
import { useState } from "react";
import type { PackVersion, PackView } from "../../api/replies";
import { ExportPanel } from "./ExportPanel";
import { text } from "./labModel";
import { versionLabel } from "../../shell/packLabels";
import { ChoiceSelect } from "../../shell/fields";

interface VersionsProps {
  doc: PackView;
  versions: PackVersion[];
  canFreeze: boolean;
  busy: boolean;
  note: string;
  onNote: (note: string) => void;
  onFreeze: () => void;
  onView: (versionId: number) => void;
  actor: number | null;
  reloadKey: number;
}

export function VersionsPanel({
  doc,
  versions,
  canFreeze,
  busy,
  note,
  onNote,
  onFreeze,
  onView,
  actor,
  reloadKey,
}: VersionsProps) {
  const frozen = versions.filter((version) => version.is_frozen || version.issued_at);
  const working = versionLabel(doc);
  const [chosen, setChosen] = useState<number | null>(null);
  // The choice stays while it is listed; otherwise the latest frozen version.
  const shown = frozen.some((version) => version.id === chosen)
    ? chosen
    : (frozen[frozen.length - 1]?.id ?? null);
  if (frozen.length > 0) {
    return (
      <div className="versions" data-testid="versions">
        <label className="field">
          <span>Frozen version</span>
          <ChoiceSelect
            value={String(shown)}
            onChange={(id) => setChosen(Number(id))}
            choices={frozen.map((version) => [
              String(version.id),
              `${text(version.version_label)} — frozen ${text(version.issued_at)}`,
            ])}
          />
        </label>
        <button type="button" className="btn small" onClick={() => shown !== null && onView(shown)}>
          View sealed copy
        </button>{" "}
        {canFreeze && (
          <button
            type="button"
            className="btn small"
            title="Seal the current working draft as the next version"
            disabled={busy}
            onClick={onFreeze}
          >
            Freeze {working} too
          </button>
        )}
        {shown !== null && (
          <ExportPanel packId={doc.id} versionId={shown} actor={actor} reloadKey={reloadKey} />
        )}
      </div>
    );
  }
  return (
    <div className="card" data-testid="versions">
      <h4>📄 Export PDF</h4>
      <p className="hint">
        This pack has no frozen version yet. The PDF is made from a frozen version, so the file can
        never change after it leaves — freeze the working draft ({working}) when it is ready.
      </p>
      {canFreeze ? (
        <div className="chart-row">
          <label className="field">
            <span>Freeze note (optional)</span>
            <input
              value={note}
              placeholder="e.g. Proto issue"
              onChange={(e) => onNote(e.target.value)}
            />
          </label>
          <button type="button" className="btn small" disabled={busy} onClick={onFreeze}>
            Freeze as {working}
          </button>
        </div>
      ) : (
        <p className="hint">
          {doc.locked
            ? "This pack is locked — unlock it to freeze a version."
            : "Your role cannot freeze versions."}
        </p>
      )}
    </div>
  );
}
