// The working draft of the open pack: its card, the AI edit, the checks and
// versions, its RFQ packets and costing, and the advanced sections.
import * as labApi from "../../api/lab";
import { CostingPanel } from "./hostedPanels";
import { RfqPacketsPanel } from "./hostedPanels";
import { AdvancedSections } from "./AdvancedSections";
import { AiEditPanel } from "./AiEditPanel";
import { OpenPackCard } from "./OpenPackCard";
import { ReadinessPanel } from "./ReadinessPanel";
import { UnsavedEditsProvider, UnsavedScope, type UnsavedEdits } from "../../shell/unsavedEdits";
import type { OpenPack, OpenPackState } from "./useOpenPack";
import type { PackLifecycle } from "./usePackLifecycle";
import { VersionsPanel } from "./VersionsPanel";
import { syncKeyOf } from "./carriedCopies";

// The cost sheet keeps its own copy whatever happens to the working draft;
// every other scope here edits the draft itself.
const COSTING = "Costing";

// Of the scopes holding unsaved edits, those of the working draft: what
// freezing or approving it would leave out.
export function draftSections(sections: string[]): string[] {
  return sections.filter((name) => name !== COSTING);
}

interface Props {
  open: OpenPack;
  pack: OpenPackState;
  lifecycle: PackLifecycle;
  rights: { edit: boolean; approve: boolean };
  actor: number | null;
  actorRole: string | null;
  edits: UnsavedEdits;
  checksShown: boolean;
  setChecksShown: (change: (now: boolean) => boolean) => void;
}

export function OpenPackEditor(props: Props) {
  const { open, pack, lifecycle, rights, actor, actorRole, edits } = props;
  const { checksShown, setChecksShown } = props;
  const { refresh, saveSection, saveDetails, saveHeader } = pack;
  const { applyChart, viewSealed, linkAsset } = pack;
  const { busy, freezeNote, setFreezeNote, approve, unlock, freeze } = lifecycle;
  const doc = open.doc;
  // Every editor's copy is made again for another pack or working version
  // only; the draft a download opened goes on with the copies it took over.
  const syncKey = syncKeyOf(open);
  const readOnly = !rights.edit || Boolean(doc.locked);
  return (
    <>
      <UnsavedScope edits={edits} name="the pack card (chest, fabric, wash care)">
        <OpenPackCard
          doc={doc}
          revisions={open.revisions}
          rights={rights}
          actorRole={actorRole}
          syncKey={syncKey}
          busy={busy}
          onSave={saveSection}
          onSaveDetails={saveDetails}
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
              onFreeze={() => void freeze()}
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
        <UnsavedScope edits={edits} name={COSTING}>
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
          syncKey={syncKey}
          carried={open.carried}
          onSave={saveSection}
          onSaveDetails={saveDetails}
          onSaveHeader={saveHeader}
          onApplyChart={applyChart}
          onRegrade={(body) => labApi.regradePackPoms(doc.id, body, actor)}
          versions={open.versions}
          revisions={open.revisions}
          onViewVersion={(id) => void viewSealed(id)}
          onLinkAsset={linkAsset}
        />
      </UnsavedEditsProvider>
    </>
  );
}
