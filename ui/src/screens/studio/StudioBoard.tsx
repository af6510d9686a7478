// The studio board: reference images and moodboard files kept on this PC in
// the workspace's board folder. Read when shown and again after each change.
import * as seasonsApi from "../../api/seasons";
import { useEffect, useEffectEvent, useRef, useState, type DragEvent } from "react";
import { listOf } from "../../shell/seasons";
import { useLive } from "../../shell/polling";
import type { BoardFile } from "../../api/replies";
import { attempt, orElse, useAction, useHolds, worded } from "../../shell/request";
import { ActionLines } from "../../shell/screenAction";

export const BOARD_MAX_BYTES = 20 * 1024 * 1024;

type Kind = "reference" | "moodboard";

const kinds: { kind: Kind; title: string; icon: string; blurb: string; empty: string }[] = [
  {
    kind: "reference",
    title: "Upload Reference Image",
    icon: "🖼",
    blurb:
      "Reference images saved on this PC for your board. They do not steer " +
      "generation yet. PNG, JPG, WebP or PDF up to 20 MB.",
    empty: "No reference images yet.",
  },
  {
    kind: "moodboard",
    title: "Moodboard & Swatch Board",
    icon: "🎨",
    blurb:
      "Colour palette, texture, mood — saved on this PC for your board. They do not steer generation yet.",
    empty: "No moodboard files yet.",
  },
];

// The size shown beside a board file: whole KiB, at least 1.
export const boardKib = (bytes: number) => Math.max(1, Math.round(bytes / 1024));

// The base64 text of a data URL: what follows its first comma.
export const base64Of = (dataUrl: string) => dataUrl.slice(dataUrl.indexOf(",") + 1);

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error(`${file.name} could not be read`));
    reader.readAsDataURL(file);
  });
}

function BoardCard({
  kind,
  files,
  onFiles,
  onRemove,
}: {
  kind: (typeof kinds)[number];
  files: BoardFile[];
  onFiles: (files: File[]) => void;
  onRemove: (file: BoardFile) => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  const pick = () => input.current?.click();
  const drop = (event: DragEvent) => {
    event.preventDefault();
    onFiles(Array.from(event.dataTransfer.files));
  };
  return (
    <div className="card board-card" data-board={kind.kind}>
      <h3>
        {kind.icon} {kind.title}
      </h3>
      <p className="hint">{kind.blurb}</p>
      <div
        className="drop-zone"
        role="button"
        tabIndex={0}
        onClick={pick}
        onKeyDown={(event) => (event.key === "Enter" || event.key === " ") && pick()}
        onDragOver={(event) => event.preventDefault()}
        onDrop={drop}
      >
        <div className="drop-icon">⬆</div>
        <div>Drag &amp; drop your file here</div>
        <div className="hint">or click to browse</div>
        <button
          className="btn small ghost"
          onClick={(event) => {
            event.stopPropagation();
            pick();
          }}
        >
          ⬆ Upload {kind.kind}
        </button>
      </div>
      <input
        ref={input}
        type="file"
        multiple
        accept="image/*,application/pdf"
        hidden
        aria-label={`Choose ${kind.kind} files`}
        onChange={(event) => {
          onFiles(Array.from(event.target.files ?? []));
          event.target.value = "";
        }}
      />
      {files.length === 0 ? (
        <p className="hint">{kind.empty}</p>
      ) : (
        <ul className="board-list">
          {files.slice(0, 6).map((file) => (
            <li key={file.id} className="board-file">
              {file.data_url ? (
                <img src={file.data_url} alt="" />
              ) : (
                <span className="board-thumb">PDF</span>
              )}
              <span className="board-name">
                <b>{file.name}</b>
                {` · ${boardKib(file.bytes)} KB · saved on this PC`}
              </span>
              <span className="pill">{file.kind}</span>
              <button
                className="btn small ghost"
                title="Remove from the board"
                onClick={() => onRemove(file)}
              >
                ✕
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function StudioBoard() {
  const live = useLive();
  const [files, setFiles] = useState<Record<Kind, BoardFile[]>>({ reference: [], moodboard: [] });
  const [error, setError] = useState("");
  // A removal says when it failed; a busy workspace offers Try again while
  // the board still shows the files it had.
  const removal = useAction();
  useHolds(removal, [
    files.reference.map((file) => file.id),
    files.moodboard.map((file) => file.id),
  ]);

  const read = async () => {
    const [reference, moodboard] = await Promise.all(
      (["reference", "moodboard"] as const).map((kind) =>
        orElse(async () => listOf(await seasonsApi.boardFiles(kind), "files"), null),
      ),
    );
    if (!live()) return;
    setFiles((before) => ({
      reference: reference ?? before.reference,
      moodboard: moodboard ?? before.moodboard,
    }));
  };

  const readBoard = useEffectEvent(() => {
    void read();
  });
  useEffect(() => readBoard(), []);

  // One batch clears the last error once; within it a later failure replaces
  // an earlier one, and the other files still go.
  const upload = async (kind: Kind, chosen: File[]) => {
    setError("");
    for (const file of chosen) {
      if (file.size > BOARD_MAX_BYTES) {
        setError(`⚠ ${file.name} is over 20 MB`);
        continue;
      }
      const added = await attempt(async () => {
        const dataUrl = await readAsDataUrl(file);
        await seasonsApi.addBoardFile({ kind, name: file.name, data_base64: base64Of(dataUrl) });
      });
      if (!added.ok && live()) setError(`⚠ ${added.message}`);
    }
    await read();
  };

  // The board is read again once the file is gone, also after Try again.
  const remove = (file: BoardFile) =>
    removal.run(async () => {
      await worded(
        () => seasonsApi.deleteBoardFile(file.id),
        (message) => `⚠ ${file.name} was not removed — ${message}`,
      );
      await read();
    });

  return (
    <>
      <div className="row2 board-row">
        {kinds.map((kind) => (
          <BoardCard
            key={kind.kind}
            kind={kind}
            files={files[kind.kind]}
            onFiles={(chosen) => void upload(kind.kind, chosen)}
            onRemove={(file) => void remove(file)}
          />
        ))}
      </div>
      <p className="hint">
        Board files are stored really on this PC (workspace board folder) and validated on upload.
        They are reference for you — they do not steer generation yet.
      </p>
      {error && <p className="error">{error}</p>}
      <ActionLines action={removal} status="hint" />
    </>
  );
}
