// "Save a copy…" and "Open" for a file the core wrote in the workspace.
import { useState } from "react";
import { messageOf, openInViewer, saveCopy } from "./files";

interface Props {
  path?: string | null;
  defaultName?: string;
  openable?: boolean;
}

export function offeredName(path: string, defaultName?: string): string {
  if (defaultName) return defaultName;
  const last = path.split(/[/\\]/).pop();
  return last || "Orvanta-file";
}

export function SaveCopyButtons({ path, defaultName, openable = false }: Props) {
  const [text, setText] = useState("");
  if (!path) return null;
  const save = async () => {
    try {
      const result = await saveCopy(path, offeredName(path, defaultName));
      if ("savedPath" in result) setText(`Saved to ${result.savedPath} ✓`);
      else if ("cancelled" in result) setText("");
      else setText(`File is in the workspace at ${path}`);
    } catch (failure) {
      setText(`⚠ ${messageOf(failure)}`);
    }
  };
  const open = async () => {
    try {
      await openInViewer(path);
    } catch (failure) {
      setText(`⚠ ${messageOf(failure)}`);
    }
  };
  return (
    <span className="save-copy">
      <button className="btn small ghost" onClick={() => void save()}>
        Save a copy…
      </button>
      {openable && (
        <button className="btn small ghost" onClick={() => void open()}>
          Open
        </button>
      )}
      {text && <span className="hint">{text}</span>}
    </span>
  );
}
