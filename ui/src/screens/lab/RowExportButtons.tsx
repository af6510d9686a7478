// "Open PDF" and "Save a copy…" after a pack row's download.
import { openInViewer, saveCopy } from "../../shell/files";
import type { RowExport } from "./packDownload";
import { attempt } from "../../shell/request";

interface Props {
  exported: RowExport;
  onMessage: (message: string) => void;
  onSaved: (savedPath: string) => void;
}

export function RowExportButtons({ exported, onMessage, onSaved }: Props) {
  const path = exported.entry.path ?? "";
  const open = async () => {
    // The saved copy when there is one, else the file in the workspace.
    const opened = await attempt(() => openInViewer(exported.savedPath ?? path));
    if (!opened.ok) onMessage(`⚠ ${opened.message}`);
  };
  const save = async () => {
    const copied = await attempt(() => saveCopy(path, exported.name));
    if (!copied.ok) return onMessage(`⚠ ${copied.message}`);
    const saved = copied.value;
    if ("savedPath" in saved) {
      onSaved(saved.savedPath);
      onMessage(`Tech pack PDF saved to ${saved.savedPath} ✓`);
    } else if ("unavailable" in saved) {
      onMessage(`Tech pack PDF created ✓ — saved in the workspace at ${path}`);
    }
  };
  return (
    <span className="save-copy" data-testid="row-export">
      <button type="button" className="btn ghost small" onClick={() => void open()}>
        Open PDF
      </button>
      <button type="button" className="btn ghost small" onClick={() => void save()}>
        Save a copy…
      </button>
    </span>
  );
}
