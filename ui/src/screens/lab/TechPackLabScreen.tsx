// The Tech Pack Lab: every pack of the workspace listed, one opened for its
// final check, its sections edited whole, frozen, approved and unlocked.
import { useState } from "react";
import { useEditorActor } from "../../shell/acting";
import { useAsk } from "../../shell/ConfirmDialog";
import { mayLeaveUnsaved } from "../../shell/confirmations";
import { useLeaveGuard } from "../../shell/leaveGuard";
import { useVendors } from "../../shell/lists";
import { useSession } from "../../shell/session";
import { readText } from "../../shell/storage";
import { ExportPanel } from "./ExportPanel";
import { downloadFromRow } from "./packDownload";
import { DesignsPanel, type ImportReply } from "./DesignsPanel";
import { LabPageHead } from "./LabPageHead";
import { NewPackPanel } from "./NewPackPanel";
import { NUDGE_KEY, OneUserNudge } from "./OneUserNudge";
import { draftSections, OpenPackEditor } from "./OpenPackEditor";
import { PackList, TrackingPanels } from "./PackList";
import { importMessage } from "./labAi";
import { readLabDesigns } from "../../shell/designJobs";
import { useUnsavedEdits } from "../../shell/unsavedEdits";
import { useLabPacks } from "./useLabPacks";
import { useOpenPack } from "./useOpenPack";
import { usePackLifecycle } from "./usePackLifecycle";
import { usePackRows } from "./usePackRows";
import { SealedVersionView } from "./SealedVersionView";

const PROBES = { edit: ["tech_packs", "edit"], approve: ["tech_packs", "approve"] } as const;

export function TechPackLabScreen({
  go,
  activeSeason,
}: {
  go?: (id: string) => void;
  activeSeason?: number | string | null;
}) {
  const { state: session } = useSession();
  const { actor, setActor, users, usersLoaded, rights, actingUser } = useEditorActor(PROBES);

  const { packs, loading, listError, loadList } = useLabPacks();
  const rows = usePackRows(packs);
  const [error, setError] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [nudgeDismissed, setNudgeDismissed] = useState(() => readText(NUDGE_KEY) === "dismissed");
  const [checksShown, setChecksShown] = useState(false);
  const [designs, setDesigns] = useState(readLabDesigns);
  // The vendor list the Lab's sends choose from; empty when it cannot be read.
  const vendors = useVendors().list;
  const [dialog, ask] = useAsk();
  // Leaving the working draft (another pack, a sealed copy, another screen,
  // a reload) drops the edits its sections have not saved: asked first.
  const edits = useUnsavedEdits();
  const mayLeave = () => mayLeaveUnsaved(ask, edits.sections());
  useLeaveGuard(mayLeave);

  const pack = useOpenPack({ actor, mayLeave, loadList, setError, setMessage });
  const { open, sealed, setSealed, openPack, refresh } = pack;
  const unsavedDraft = () => draftSections(edits.sections());
  const lifecycle = usePackLifecycle({
    open,
    actor,
    ask,
    unsavedDraft,
    refresh,
    setError,
    setMessage,
  });
  const { rowAction, confirmRowApprove, confirmRowStep } = lifecycle;

  const importDone = async (reply?: ImportReply) => {
    setDesigns(readLabDesigns());
    await loadList();
    const id = reply?.tech_pack?.id;
    if (typeof id !== "number") return;
    // The import asked before it made the pack (mayLeave).
    await openPack(id, true);
    setMessage(importMessage(reply));
  };
  // The form asked before it made the pack (mayLeave).
  const packCreated = async (id: number) => {
    await loadList();
    await openPack(id, true);
    setMessage("Tech pack created ✓ — it starts from its garment class's starter content.");
  };

  const doc = open?.doc ?? null;
  const onlyUser = users.length === 1 && !nudgeDismissed;

  return (
    <div className="screen lab-screen">
      {dialog}
      <LabPageHead
        users={users}
        usersLoaded={usersLoaded}
        actor={actor}
        setActor={setActor}
        actingUser={actingUser}
        rights={rights}
      />
      {onlyUser && <OneUserNudge go={go} onDismiss={() => setNudgeDismissed(true)} />}
      {message && <p className="message">{message}</p>}
      <DesignsPanel
        designs={designs}
        activeSeason={activeSeason}
        actor={actor}
        mayLeave={mayLeave}
        onImportDone={(reply) => void importDone(reply)}
      />
      {rights.edit && (
        <NewPackPanel
          packs={packs}
          activeSeason={activeSeason}
          actor={actor}
          mayLeave={mayLeave}
          onCreated={(id) => void packCreated(id)}
        />
      )}
      {listError ? (
        <div className="card error">⚠ {listError}</div>
      ) : (
        <PackList
          packs={packs}
          loading={loading}
          rows={rows}
          openId={doc?.id ?? null}
          canApprove={rights.approve}
          onOpen={(id) => void openPack(id)}
          onAction={rowAction}
          onDownload={async (row, onExported) => {
            // A download that seals the open draft keeps its editors' copies.
            const done = await downloadFromRow(row, actor, (exported) => {
              pack.downloadSealed(row.id, exported.entry.version_id ?? undefined);
              onExported(exported);
            });
            await refresh();
            return done;
          }}
          confirmApprove={confirmRowApprove}
          confirmStep={confirmRowStep}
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
        <OpenPackEditor
          open={open}
          pack={pack}
          lifecycle={lifecycle}
          rights={rights}
          actor={actor}
          actorRole={actingUser?.role ?? session?.user?.role ?? null}
          edits={edits}
          checksShown={checksShown}
          setChecksShown={setChecksShown}
        />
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
