// The Tech Pack Lab: every pack of the workspace listed, one opened for its
// final check, its sections edited whole, frozen, approved and unlocked.
import * as labApi from "../../api/lab";
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import {
  ActingUserPanel,
  useActingUser,
  usePermissions,
  useUsers,
  withActor,
} from "../../shell/acting";
import type { Body } from "../../shell/api";
import type {
  PackRow,
  PackVersion,
  PackView,
  Revision,
  ValidationReport,
  Vendor,
} from "../../shell/replies";
import { useAsk } from "../../shell/ConfirmDialog";
import { approvePackQuestion, unsavedEditsQuestion } from "../../shell/confirmations";
import { useLeaveGuard } from "../../shell/leaveGuard";
import { attempt } from "../../shell/request";
import { listOf } from "../../shell/seasons";
import { useVendors } from "../../shell/lists";
import { useSession } from "../../shell/session";
import { readText, writeText } from "../../shell/storage";
import { CostingPanel, PackRowSends, RfqPacketsPanel, VendorTrackingPanels } from "./hostedPanels";
import { PATTERN_HOUSE_TYPES, trackedRows, type SendKind } from "../../shell/vendorTracking";
import { AdvancedSections } from "./AdvancedSections";
import type { SectionSave } from "./sectionEditor";
import { ExportPanel } from "./ExportPanel";
import { downloadFromRow, type RowExport } from "./packDownload";
import { RowExportButtons } from "./RowExportButtons";
import { sectionTitle } from "./sectionTitles";
import { AiEditPanel } from "./AiEditPanel";
import { DesignsPanel, type ImportReply } from "./DesignsPanel";
import { NewPackPanel } from "./NewPackPanel";
import { importMessage } from "./labAi";
import { readLabDesigns } from "../../shell/designJobs";
import { sourceLabel, text } from "./labModel";
import { versionLabel } from "../../shell/packLabels";
import { settleActor } from "../../shell/actorChoice";
import { OpenPackCard } from "./OpenPackCard";
import type { RowRead } from "./rowReads";
import { useListWindow } from "./listWindow";
import { UnsavedEditsProvider, UnsavedScope, useUnsavedEdits } from "../../shell/unsavedEdits";
import { useAllRows, usePackRows, useRowRead, type RowLine } from "./usePackRows";
import { SealedVersionView, sealedFromReply, type SealedVersion } from "./SealedVersionView";

interface OpenPack {
  doc: PackView;
  versions: PackVersion[];
  revisions: Revision[];
}

// Which editors a change came from: each group of editors keeps its copies
// through its own saves and takes the reloaded pack after a change elsewhere.
type Origin = "card" | "advanced" | "outside";

const NUDGE_KEY = "lmr.lab.oneUserNudge";
const PROBES = { edit: ["tech_packs", "edit"], approve: ["tech_packs", "approve"] } as const;

export function TechPackLabScreen({
  go,
  activeSeason,
}: {
  go?: (id: string) => void;
  activeSeason?: number | string | null;
}) {
  const { state: session } = useSession();
  const [actor, setActor] = useActingUser();
  const [users, usersLoaded] = useUsers((list) =>
    setActor((now) => (session?.user ? now : settleActor(now, list))),
  );
  const probed = usePermissions(actor, PROBES);
  const rights =
    users.length === 0
      ? { edit: true, approve: false }
      : { edit: probed.allowed.edit, approve: probed.allowed.approve };
  const actingUser = users.find((user) => user.id === actor) ?? null;

  const [packs, setPacks] = useState<PackRow[]>([]);
  const rows = usePackRows(packs);
  const [listError, setListError] = useState<string | null>(null);
  const [open, setOpen] = useState<OpenPack | null>(null);
  const [epochs, setEpochs] = useState({ card: 0, advanced: 0, links: 0 });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [nudgeDismissed, setNudgeDismissed] = useState(() => readText(NUDGE_KEY) === "dismissed");
  const [checksShown, setChecksShown] = useState(false);
  const [freezeNote, setFreezeNote] = useState("");
  const [sealed, setSealed] = useState<SealedVersion | null>(null);
  const [designs, setDesigns] = useState(readLabDesigns);
  // The vendor list the Lab's sends choose from; empty when it cannot be read.
  const vendors = useVendors().list;
  const [dialog, ask] = useAsk();
  // Leaving the working draft (another pack, a sealed copy, another screen,
  // a reload) drops the edits its sections have not saved: asked first.
  const edits = useUnsavedEdits();
  const mayLeave = async () => {
    const sections = edits.sections();
    return sections.length === 0 || ask(unsavedEditsQuestion(sections));
  };
  useLeaveGuard(mayLeave);

  const loadList = async () => {
    const read = await attempt(() => labApi.techPacks());
    if (!read.ok) return setListError(read.message);
    const list = listOf(read.value, "tech_packs");
    setListError(null);
    setPacks(list);
  };
  useEffect(() => {
    void loadList();
  }, []);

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
  const importDone = async (reply?: ImportReply) => {
    setDesigns(readLabDesigns());
    await loadList();
    const id = reply?.tech_pack?.id;
    if (typeof id !== "number") return;
    await openPack(id);
    setMessage(importMessage(reply));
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
      const doc = await labApi.updatePackSection(open.doc.id, section, withActor(body, actor));
      changed(origin, doc, section);
      return doc;
    };
  const saveDetails = (origin: Origin) => (fields: Body) =>
    saveSection(origin)("details", { ...(open?.doc.details ?? {}), ...fields });
  const saveHeader = async (body: labApi.PackHeaderBody) => {
    if (!open) return;
    const record = await labApi.updateTechPack(open.doc.id, withActor(body, actor));
    setOpen((now) => (now ? { ...now, doc: { ...now.doc, ...record } } : now));
  };
  const linkAsset = async (body: labApi.AssetLinkBody) => {
    if (!open) throw new Error("no pack is open");
    const doc = await labApi.linkPackAsset(open.doc.id, withActor(body, actor));
    changed("advanced", doc);
    return doc;
  };
  const packCreated = async (id: number) => {
    await loadList();
    await openPack(id);
    setMessage("Tech pack created ✓ — it starts from its garment class's starter content.");
  };
  // Answers the chart cells left out because they held no number.
  const applyChart = async (body: labApi.ApplyChartBody): Promise<string[]> => {
    if (!open) return [];
    const applied = await labApi.applySizeChart(open.doc.id, withActor(body, actor));
    const fresh = await readPack(open.doc.id);
    setOpen(fresh);
    changed("outside", fresh.doc, "poms");
    return applied.chart_cells_left_out ?? [];
  };

  const lifecycle = async (work: () => Promise<string>) => {
    setBusy(true);
    setMessage(null);
    const done = await attempt(work);
    if (done.ok) setMessage(done.value);
    else setError(done.message);
    setBusy(false);
  };
  const approve = async () => {
    if (!open || !(await ask(approvePackQuestion(text(open.doc.style?.name))))) return;
    await lifecycle(async () => {
      const id = open!.doc.id;
      await labApi.approveTechPack(id, withActor({ for: "bulk" }, actor));
      await refresh();
      return "Tech pack approved — locked for production ✓";
    });
  };
  const unlock = () =>
    lifecycle(async () => {
      await labApi.unlockTechPack(open!.doc.id, withActor({}, actor));
      await refresh();
      return "Pack unlocked — edit it, then approve again to freeze a new version.";
    });
  const freeze = () =>
    lifecycle(async () => {
      const note = freezeNote.trim();
      await labApi.freezeTechPackVersion(
        open!.doc.id,
        withActor(note ? { change_summary: note } : {}, actor),
      );
      setFreezeNote("");
      await refresh();
      return "Version frozen — the sealed copy is immutable and a fresh working draft is open ✓";
    });

  const viewSealed = async (versionId: number) => {
    if (!open || !(await mayLeave())) return;
    const read = await attempt(() => labApi.techPackVersion(open.doc.id, versionId));
    if (read.ok) setSealed(sealedFromReply(read.value));
    else setError(read.message);
  };
  // A row action: its own busy label and message line, then everything refreshed.
  const rowAction = async (id: number, work: "approve" | "unlock") => {
    if (work === "approve") {
      await labApi.approveTechPack(id, withActor({ for: "bulk" }, actor));
    } else {
      await labApi.unlockTechPack(id, withActor({}, actor));
    }
    await refresh();
    return work === "approve"
      ? "Tech pack approved — locked for production ✓"
      : "Pack unlocked — you can edit it again. The approved version stays on record.";
  };

  const doc = open?.doc ?? null;
  const baseKey = doc ? `${doc.id}:${doc.version?.id ?? ""}` : "";
  const readOnly = !rights.edit || Boolean(doc?.locked);
  const onlyUser = users.length === 1 && !nudgeDismissed;

  return (
    <div className="screen lab-screen">
      {dialog}
      <div className="page-head">
        <div>
          <h2>Tech Pack Lab</h2>
          <p className="hint">
            Any change bumps the Tech Pack version — automatically, so a sample can never be sewn
            from a stale pack.
          </p>
        </div>
        <ActingUserPanel
          users={users}
          actor={actor}
          onChoose={setActor}
          noneChoice="until-chosen"
          signedInSentence=". While sign-in is on there is no picker: the signed-in person is the actor on everything."
          emptyHint="Single-user workspace (no team accounts yet)"
        >
          {actingUser && (
            <div className="hint">
              {rights.edit ? "Can edit packs" : "Cannot edit packs"} ·{" "}
              {rights.approve ? "Can approve & lock" : "Approvals are CEO / Project Manager work"}
            </div>
          )}
          {usersLoaded && users.length === 0 && (
            <div className="hint">
              Editing is open in this mode; lifecycle approvals unlock once a CEO or Project Manager
              account exists (Team &amp; Hiring).
            </div>
          )}
        </ActingUserPanel>
      </div>
      {onlyUser && (
        <div className="card notice">
          Only the CEO account exists. Add your team in Team &amp; Hiring so approvals can be
          shared.{" "}
          {go && (
            <button type="button" className="btn ghost small" onClick={() => go("team-hiring")}>
              Open Team &amp; Hiring
            </button>
          )}{" "}
          <button
            type="button"
            className="btn ghost small"
            onClick={() => {
              writeText(NUDGE_KEY, "dismissed");
              setNudgeDismissed(true);
            }}
          >
            Dismiss
          </button>
        </div>
      )}
      {message && <p className="message">{message}</p>}
      <DesignsPanel
        designs={designs}
        activeSeason={activeSeason}
        actor={actor}
        onImportDone={(reply) => void importDone(reply)}
      />
      {rights.edit && (
        <NewPackPanel
          packs={packs}
          activeSeason={activeSeason}
          onCreated={(id) => void packCreated(id)}
        />
      )}
      {listError ? (
        <div className="card error">⚠ {listError}</div>
      ) : (
        <PackList
          packs={packs}
          rows={rows}
          openId={doc?.id ?? null}
          canApprove={rights.approve}
          onOpen={(id) => void openPack(id)}
          onAction={rowAction}
          onDownload={async (pack, onExported) => {
            const done = await downloadFromRow(pack, actor, onExported);
            await refresh();
            return done;
          }}
          confirmApprove={(pack) =>
            ask(approvePackQuestion(text(pack.style_name) || "Untitled style"))
          }
          sends={{ vendors, actor, refresh }}
        />
      )}
      {error && <p className="error">⚠ {error}</p>}
      {doc && open && sealed && (
        <div id="tpEditor">
          <button type="button" className="btn ghost small" onClick={() => setSealed(null)}>
            ← Back to the working draft
          </button>
          <SealedVersionView sealed={sealed} />
          <ExportPanel
            packId={doc.id}
            versionId={sealed.version.id}
            actor={actor}
            reloadKey={open.revisions.length}
          />
        </div>
      )}
      {doc && open && !sealed && (
        <>
          <UnsavedScope edits={edits} name="the pack card (chest, fabric)">
            <OpenPackCard
              doc={doc}
              revisions={open.revisions}
              rights={rights}
              actorRole={actingUser?.role ?? session?.user?.role ?? null}
              syncKey={`${baseKey}:${epochs.card}`}
              busy={busy}
              onSave={saveSection("card")}
              onSaveDetails={saveDetails("card")}
              onApprove={() => void approve()}
              onUnlock={unlock}
            />
          </UnsavedScope>
          <AiEditPanel doc={doc} actor={actor} onRefresh={refresh} />
          <div className="card">
            <div className="lab-section-head">
              <h3>Advanced — checks, versions &amp; exports</h3>
              <button
                type="button"
                className="btn ghost small"
                onClick={() => setChecksShown((now) => !now)}
              >
                {checksShown ? "Hide" : "Show"}
              </button>
            </div>
            {checksShown && (
              <>
                <ReadinessPanel report={doc.validation} />
                <VersionsPanel
                  doc={doc}
                  versions={open.versions}
                  canFreeze={rights.edit && !doc.locked}
                  busy={busy}
                  note={freezeNote}
                  onNote={setFreezeNote}
                  onFreeze={freeze}
                  onView={(id) => void viewSealed(id)}
                  actor={actor}
                  reloadKey={open.revisions.length}
                />
              </>
            )}
          </div>
          <RfqPacketsPanel
            key={doc.id}
            packId={doc.id}
            styleId={doc.style_id ?? null}
            versions={open.versions}
            actor={actor}
            canEdit={rights.edit}
            canApprove={rights.approve}
          />
          {doc.style_id !== undefined && (
            <UnsavedScope edits={edits} name="Costing">
              <CostingPanel
                key={doc.style_id}
                styleId={doc.style_id}
                versions={open.versions}
                actor={actor}
                canEdit={rights.edit}
                canApprove={rights.approve}
              />
            </UnsavedScope>
          )}
          <UnsavedEditsProvider edits={edits}>
            <AdvancedSections
              doc={doc}
              readOnly={readOnly}
              syncKey={`${baseKey}:${epochs.advanced}`}
              linkedKey={`${baseKey}:${epochs.advanced}:${epochs.links}`}
              onSave={saveSection("advanced")}
              onSaveDetails={saveDetails("advanced")}
              onSaveHeader={saveHeader}
              onApplyChart={applyChart}
              onRegrade={(body) => labApi.regradePackPoms(doc.id, withActor(body, actor))}
              versions={open.versions}
              revisions={open.revisions}
              onViewVersion={(id) => void viewSealed(id)}
              onLinkAsset={linkAsset}
            />
          </UnsavedEditsProvider>
        </>
      )}
      <TrackingPanels
        rows={rows}
        packs={packs}
        vendors={vendors}
        actor={actor}
        canApprove={rights.approve}
        onRefresh={refresh}
      />
    </div>
  );
}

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

type RowAction = "download" | "approve" | "unlock" | SendKind;

interface ListProps {
  packs: PackRow[];
  rows: PackRows;
  openId: number | null;
  canApprove: boolean;
  onOpen: (id: number) => void;
  onAction: (id: number, action: "approve" | "unlock") => Promise<string>;
  onDownload: (pack: PackRow, onExported: (exported: RowExport) => void) => Promise<string>;
  // Asked before a row approves its pack; a no runs nothing.
  confirmApprove: (pack: PackRow) => Promise<boolean>;
  sends: { vendors: Vendor[]; actor: number | null; refresh: () => Promise<void> };
}

// Rows drawn beyond the view, above and below it, in pixels; and the fewest
// rows drawn, so a label's usual list is drawn whole wherever it is scrolled.
const WINDOW_MARGIN_PX = 600;
const LEAST_ROWS_DRAWN = 40;

function PackList({
  packs,
  rows,
  openId,
  canApprove,
  onOpen,
  onAction,
  onDownload,
  confirmApprove,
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
  const latest = useRef({
    packs,
    onOpen,
    onAction,
    onDownload,
    confirmApprove,
    refresh: sends.refresh,
  });
  useLayoutEffect(() => {
    latest.current = {
      packs,
      onOpen,
      onAction,
      onDownload,
      confirmApprove,
      refresh: sends.refresh,
    };
  });
  const open = useCallback((id: number) => latest.current.onOpen(id), []);
  const run = useCallback(async (id: number, action: RowAction, work?: () => Promise<string>) => {
    const now = latest.current;
    const pack = now.packs.find((p) => p.id === id);
    if (!pack) return;
    if (action === "approve" && !(await now.confirmApprove(pack))) return;
    setRunning({ id, action });
    setMessages((all) => ({ ...all, [id]: "" }));
    const done = await attempt(async () => {
      if (work) {
        const said = await work();
        await now.refresh();
        return said;
      }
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
    <div className="card" data-testid="pack-list" data-rows-ready={ready} data-rows-failed={failed}>
      <h3>📦 My Tech Packs — all created packs ({packs.length})</h3>
      <p className="hint">
        Every tech pack in your workspace, in one list. <b>Download</b> any pack,{" "}
        <b>send it to a Pattern House</b> for a sample, or <b>send it to a Factory</b> as a bulk
        order — every send is recorded and tracked by status below.
      </p>
      {packs.length === 0 && (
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
  return (
    <div
      className="pack-row"
      data-testid="pack-row"
      data-pack-id={pack.id}
      data-state={read?.state ?? "queued"}
      ref={measure}
    >
      <div className="pack-thumb">▦</div>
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
        {message && <div className={message.startsWith("⚠") ? "error" : "hint"}>{message}</div>}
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
      <button
        type="button"
        className="btn ghost small"
        disabled={busy}
        onClick={() => void onRun(pack.id, "download")}
      >
        {running === "download" ? "Creating…" : "⬇ Download"}
      </button>
      {pack.status !== "Approved for Bulk" && canApprove && (
        <button
          type="button"
          className="btn olive small"
          disabled={busy}
          onClick={() => void onRun(pack.id, "approve")}
        >
          {running === "approve" ? "Approving…" : "✓ Approve"}
        </button>
      )}
      {pack.locked && canApprove && (
        <button
          type="button"
          className="btn ghost small"
          disabled={busy}
          onClick={() => void onRun(pack.id, "unlock")}
        >
          {running === "unlock" ? "Unlocking…" : "Unlock to edit"}
        </button>
      )}
    </div>
  );
});

// The panels under the list, drawn again as the rows' reads are shown together.
function TrackingPanels({
  rows,
  ...props
}: Omit<Parameters<typeof VendorTrackingPanels>[0], "extras"> & { rows: PackRows }) {
  const { lines } = useAllRows(rows.store);
  return <VendorTrackingPanels {...props} extras={lines} />;
}

interface Issue {
  code?: string;
  section?: string;
  message?: string;
}

function ReadinessPanel({ report }: { report?: ValidationReport }) {
  if (!report) return null;
  const blockers = (report.blockers ?? []) as Issue[];
  const warnings = (report.warnings ?? []) as Issue[];
  return (
    <div className="readiness" data-testid="readiness">
      <h4>
        Validation{" "}
        <span className="tag">
          {report.ready ? "✓ Ready to freeze" : `⛔ ${blockers.length} blocker(s) stop a freeze`}
        </span>
      </h4>
      {blockers.length === 0 && warnings.length === 0 && (
        <p className="hint">No blockers and no warnings on this draft.</p>
      )}
      {blockers.map((issue, i) => (
        <p key={`b${i}`} className="error">
          ⛔ <b>{sectionTitle(issue.section)}</b> — {text(issue.message)}
        </p>
      ))}
      {warnings.map((issue, i) => (
        <p key={`w${i}`}>
          ⚠ <b>{sectionTitle(issue.section)}</b> — {text(issue.message)}
        </p>
      ))}
    </div>
  );
}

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

function VersionsPanel({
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
          <select value={String(shown)} onChange={(e) => setChosen(Number(e.target.value))}>
            {frozen.map((version) => (
              <option key={version.id} value={String(version.id)}>
                {text(version.version_label)} — frozen {text(version.issued_at)}
              </option>
            ))}
          </select>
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
