// "Open PDF" and "Save a copy…" after a pack row's download.
import { messageOf, openInViewer, saveCopy } from "../../shell/files";
import type { RowExport } from "./packDownload";

interface Props {
  exported: RowExport;
  onMessage: (message: string) => void;
  onSaved: (savedPath: string) => void;
}

export function RowExportButtons({ exported, onMessage, onSaved }: Props) {
  const path = exported.entry.path ?? "";
  const open = async () => {
    try {
      // The saved copy when there is one, else the file in the workspace.
      await openInViewer(exported.savedPath ?? path);
    } catch (failure) {
      onMessage(`⚠ ${messageOf(failure)}`);
    }
  };
  const save = async () => {
    try {
      const saved = await saveCopy(path, exported.name);
      if ("savedPath" in saved) {
        onSaved(saved.savedPath);
        onMessage(`Tech pack PDF saved to ${saved.savedPath} ✓`);
      } else if ("unavailable" in saved) {
        onMessage(`Tech pack PDF created ✓ — saved in the workspace at ${path}`);
      }
    } catch (failure) {
      onMessage(`⚠ ${messageOf(failure)}`);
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
