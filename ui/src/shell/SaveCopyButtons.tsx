// "Save a copy…" and "Open" for a file the core wrote in the workspace.
import { useState } from "react";
import { openInViewer, saveCopy } from "./files";
import { attempt } from "./request";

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
    const copied = await attempt(() => saveCopy(path, offeredName(path, defaultName)));
    if (!copied.ok) return setText(`⚠ ${copied.message}`);
    const result = copied.value;
    if ("savedPath" in result) setText(`Saved to ${result.savedPath} ✓`);
    else if ("cancelled" in result) setText("");
    else setText(`File is in the workspace at ${path}`);
  };
  const open = async () => {
    const opened = await attempt(() => openInViewer(path));
    if (!opened.ok) setText(`⚠ ${opened.message}`);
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
