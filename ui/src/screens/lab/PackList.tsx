// The Lab's list of every pack: each row's summary as it is read, its own
// actions and sends, drawn in a window of the scrolled list; and the tracking
// panels under it.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { PackRow, Vendor } from "../../api/replies";
import { attempt } from "../../shell/request";
import { AnswerLine } from "../../shell/screenAction";
import { PackRowSends, VendorTrackingPanels } from "./hostedPanels";
import {
  PATTERN_HOUSE_TYPES,
  sendThenReadAgain,
  trackedRows,
  type SendKind,
} from "../../shell/vendorTracking";
import type { RowExport } from "./packDownload";
import { RowExportButtons } from "./RowExportButtons";
import { AssetImage } from "./AssetImage";
import { sourceLabel, text } from "./labModel";
import { versionLabel } from "../../shell/packLabels";
import type { RowRead } from "./rowReads";
import { useListWindow } from "./listWindow";
import { useAllRows, useRowRead, type RowLine, type usePackRows } from "./usePackRows";

type PackRows = ReturnType<typeof usePackRows>;

// What a row says of its pack: the summary once read, the wait meanwhile, and
// a failure with its retry once the tries are spent.
function RowSummary({ read, onRetry }: { read?: RowRead<RowLine>; onRetry: () => void }) {
  const line = read?.value;
  if (read?.state === "failed") {
    return (
      <div className="error" data-testid="pack-row-summary">
        ⚠ This pack could not be read: {read.message}{" "}
        <button type="button" className="btn ghost small" onClick={onRetry}>
          Retry
        </button>
      </div>
    );
  }
  if (!line) {
    return (
      <div className="hint" data-testid="pack-row-summary">
        Reading this pack…
      </div>
    );
  }
  return (
    <div className="hint" data-testid="pack-row-summary">
      {line.summary}
    </div>
  );
}

// The pack's cover, small; "▦" without one, or until it can be shown.
function PackThumb({ path }: { path: string | null }) {
  const none = <span aria-hidden="true">▦</span>;
  return (
    <div className="pack-thumb" data-testid="pack-thumb">
      {path ? (
        <AssetImage
          path={path}
          alt="Cover render"
          className="pack-thumb-image"
          loading={none}
          fallback={none}
        />
      ) : (
        none
      )}
    </div>
  );
}

type RowAction = "download" | "approve" | "unlock" | SendKind;

interface ListProps {
  packs: PackRow[];
  // True until the list's first read has answered.
  loading: boolean;
  rows: PackRows;
  openId: number | null;
  canApprove: boolean;
  onOpen: (id: number) => void;
  onAction: (id: number, action: "approve" | "unlock") => Promise<string>;
  onDownload: (pack: PackRow, onExported: (exported: RowExport) => void) => Promise<string>;
  // Asked before a row approves its pack; a no runs nothing.
  confirmApprove: (pack: PackRow) => Promise<boolean>;
  // Asked before a row downloads or sends its pack; a no runs nothing.
  confirmStep: (pack: PackRow, step: "download" | "send") => Promise<boolean>;
  sends: { vendors: Vendor[]; actor: number | null; refresh: () => Promise<void> };
}

// Rows drawn beyond the view, above and below it, in pixels; and the fewest
// rows drawn, so a label's usual list is drawn whole wherever it is scrolled.
const WINDOW_MARGIN_PX = 600;
const LEAST_ROWS_DRAWN = 40;

export function PackList({
  packs,
  loading,
  rows,
  openId,
  canApprove,
  onOpen,
  onAction,
  onDownload,
  confirmApprove,
  confirmStep,
  sends,
}: ListProps) {
  const [running, setRunning] = useState<{ id: number; action: string } | null>(null);
  const [messages, setMessages] = useState<Record<number, string>>({});
  const [exported, setExported] = useState<Record<number, RowExport>>({});
  const { ready, failed } = useAllRows(rows.store);
  const ids = useMemo(() => packs.map((pack) => pack.id), [packs]);
  const view = useListWindow(ids, WINDOW_MARGIN_PX, LEAST_ROWS_DRAWN);
  const { see } = rows;
  const { first: seenFirst, last: seenLast } = view.seen;
  useEffect(() => see(ids.slice(seenFirst, seenLast + 1)), [see, ids, seenFirst, seenLast]);

  // The row callbacks stay the same from draw to draw, so a row is drawn
  // again only when what it shows changes; they read the latest props here.
  const props = {
    packs,
    onOpen,
    onAction,
    onDownload,
    confirmApprove,
    confirmStep,
    refresh: sends.refresh,
  };
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });
  const open = useCallback((id: number) => latest.current.onOpen(id), []);
  const run = useCallback(async (id: number, action: RowAction, work?: () => Promise<string>) => {
    const now = latest.current;
    const pack = now.packs.find((p) => p.id === id);
    if (!pack) return;
    if (action === "approve" && !(await now.confirmApprove(pack))) return;
    const step = action === "download" ? "download" : work ? "send" : null;
    if (step && !(await now.confirmStep(pack, step))) return;
    setRunning({ id, action });
    setMessages((all) => ({ ...all, [id]: "" }));
    const done = await attempt(async () => {
      if (work) return sendThenReadAgain(work, now.refresh);
      return action === "download"
        ? now.onDownload(pack, (entry) => setExported((all) => ({ ...all, [id]: entry })))
        : now.onAction(id, action as "approve" | "unlock");
    });
    const line = done.ok ? done.value || "Done ✓" : `⚠ ${done.message}`;
    setMessages((all) => ({ ...all, [id]: line }));
    setRunning(null);
  }, []);
  const setMessage = useCallback(
    (id: number, message: string) => setMessages((all) => ({ ...all, [id]: message })),
    [],
  );
  const setSavedPath = useCallback(
    (id: number, savedPath: string) =>
      setExported((all) => ({ ...all, [id]: { ...all[id], savedPath } })),
    [],
  );

  return (
    <div
      className="card"
      data-testid="pack-list"
      data-loading={loading}
      data-rows-ready={ready}
      data-rows-failed={failed}
    >
      <h3>📦 My Tech Packs — all created packs ({loading ? "…" : packs.length})</h3>
      <p className="hint">
        Every tech pack in your workspace, in one list. <b>Download</b> any pack,{" "}
        <b>send it to a Pattern House</b> for a sample, or <b>send it to a Factory</b> as a bulk
        order — every send is recorded and tracked by status below.
      </p>
      {loading && <p className="hint">Loading the tech packs…</p>}
      {!loading && packs.length === 0 && (
        <p className="hint">
          No tech packs yet — import a design from the Studio inbox above and its pack appears here.
        </p>
      )}
      <div ref={view.list} data-testid="pack-rows">
        <div style={{ height: view.above }} />
        {packs.slice(view.first, view.last + 1).map((pack) => (
          <PackListRow
            key={pack.id}
            pack={pack}
            rows={rows}
            measure={view.measure}
            isOpen={openId === pack.id}
            canApprove={canApprove}
            running={running?.id === pack.id ? running.action : null}
            message={messages[pack.id]}
            exported={exported[pack.id]}
            vendors={sends.vendors}
            actor={sends.actor}
            onOpen={open}
            onRun={run}
            onMessage={setMessage}
            onSavedPath={setSavedPath}
          />
        ))}
        <div style={{ height: view.below }} />
      </div>
    </div>
  );
}

interface RowProps {
  pack: PackRow;
  rows: PackRows;
  measure: (element: HTMLElement | null) => void;
  isOpen: boolean;
  canApprove: boolean;
  // The row action running now, if any.
  running: string | null;
  message?: string;
  exported?: RowExport;
  vendors: Vendor[];
  actor: number | null;
  onOpen: (id: number) => void;
  onRun: (id: number, action: RowAction, work?: () => Promise<string>) => Promise<void>;
  onMessage: (id: number, message: string) => void;
  onSavedPath: (id: number, savedPath: string) => void;
}

// One pack of the list, drawn again only when its own read or state changes.
const PackListRow = memo(function PackListRow({
  pack,
  rows,
  measure,
  isOpen,
  canApprove,
  running,
  message,
  exported,
  vendors,
  actor,
  onOpen,
  onRun,
  onMessage,
  onSavedPath,
}: RowProps) {
  const read = useRowRead(rows.store, pack.id);
  const line = read?.value;
  const busy = running !== null;
  // A row action's button: its running label while it runs, held while any runs.
  const runButton = (action: RowAction, className: string, label: string, runningLabel: string) => (
    <button
      type="button"
      className={className}
      disabled={busy}
      onClick={() => void onRun(pack.id, action)}
    >
      {running === action ? runningLabel : label}
    </button>
  );
  return (
    <div
      className="pack-row"
      data-testid="pack-row"
      data-pack-id={pack.id}
      data-state={read?.state ?? "queued"}
      ref={measure}
    >
      <PackThumb path={line?.cover ?? null} />
      <div className="pack-main">
        <div>
          <b>{text(pack.style_name) || "Untitled style"}</b>{" "}
          <span className="tag">
            Tech Pack {versionLabel(null, line?.label || pack.version_label)}
            {pack.locked ? " 🔒" : ""}
          </span>{" "}
          <span className="tag">{sourceLabel(pack.source)}</span>
          {pack.status === "Approved for Bulk" && <span className="tag ok"> ✓ CEO Approved</span>}
          {trackedRows([pack], () => line?.packets ?? [], PATTERN_HOUSE_TYPES).length > 0 && (
            <span className="tag"> Sent to Pattern House</span>
          )}
        </div>
        <RowSummary read={read} onRetry={() => rows.retry(pack.id)} />
        <AnswerLine text={message} className={message?.startsWith("⚠") ? "error" : "hint"} />
        {exported && (
          <RowExportButtons
            exported={exported}
            onMessage={(said) => onMessage(pack.id, said)}
            onSaved={(savedPath) => onSavedPath(pack.id, savedPath)}
          />
        )}
        <PackRowSends
          packId={pack.id}
          vendors={vendors}
          actor={actor}
          canApprove={canApprove}
          running={running}
          onSend={(action, send) => void onRun(pack.id, action, send)}
        />
      </div>
      <button type="button" className="btn small" disabled={busy} onClick={() => onOpen(pack.id)}>
        {isOpen ? "Open now ↓" : "Open in editor"}
      </button>
      {runButton("download", "btn ghost small", "⬇ Download", "Creating…")}
      {pack.status !== "Approved for Bulk" &&
        canApprove &&
        runButton("approve", "btn olive small", "✓ Approve", "Approving…")}
      {pack.locked &&
        canApprove &&
        runButton("unlock", "btn ghost small", "Unlock to edit", "Unlocking…")}
    </div>
  );
});

// The panels under the list, drawn again as the rows' reads are shown together.
export function TrackingPanels({
  rows,
  ...props
}: Omit<Parameters<typeof VendorTrackingPanels>[0], "extras"> & { rows: PackRows }) {
  const { lines } = useAllRows(rows.store);
  return <VendorTrackingPanels {...props} extras={lines} />;
}
