// The card of the open pack: its final check at a glance, the approval row and
// three quick edits that save whole sections (the chest row, the main fabric
// line, the wash care text).
import { useState } from "react";
import type { PackView, Revision } from "../../api/replies";
import type { Body } from "../../api/transport";
import { AssetImage } from "./AssetImage";
import { FlatsPair } from "./Flats";
import {
  CARE_LIBRARY,
  chestSaveBody,
  chestSummary,
  chestUnit,
  fabricSaveBody,
  firstAsset,
  hasDrawableFlats,
  isChest,
  mainFabricLine,
  mainFabricText,
  measuredIn,
  pomCell,
  productionRatio,
  sourceLabel,
  text,
  unitOf,
  washCareDetails,
} from "./labModel";
import { versionLabel } from "../../shell/packLabels";
import { ChoiceSelect } from "../../shell/fields";
import { PomValuesTable } from "./shared";
import { quietly, useSaveStatus, useSyncedCopy } from "../../shell/editedCopy";
import { copiesKey } from "./carriedCopies";
import { useAction, useHolds } from "../../shell/request";
import { AnswerLine } from "../../shell/screenAction";
import type { SectionSave } from "./sectionEditor";

interface Props {
  doc: PackView;
  revisions: Revision[];
  rights: { edit: boolean; approve: boolean };
  actorRole: string | null;
  syncKey: string;
  busy: boolean;
  onSave: SectionSave;
  onSaveDetails: (fields: Body) => Promise<PackView>;
  onApprove?: () => void;
  onUnlock?: () => void;
}

function Status({ text: status }: { text: string }) {
  return status ? (
    <span className={status.startsWith("⚠") ? "error inline" : "hint"}>{status}</span>
  ) : null;
}

export function OpenPackCard({
  doc,
  revisions,
  rights,
  actorRole,
  syncKey,
  busy,
  onSave,
  onSaveDetails,
  onApprove,
  onUnlock,
}: Props) {
  const readOnly = !rights.edit || Boolean(doc.locked);
  const patternMaster = actorRole === "Pattern Master";
  const sizes = doc.size_set ?? [];
  const unit = unitOf(doc);
  const chest = (doc.poms ?? []).find(isChest) ?? null;
  const [chestInputs, setChestInputs, chestSaved, chestEdited] = useSyncedCopy(syncKey, () =>
    Object.fromEntries(sizes.map((size) => [size, pomCell(chest, size)])),
  );
  const [fabric, setFabric, fabricSaved, fabricEdited] = useSyncedCopy(syncKey, () => {
    const line = mainFabricLine(doc);
    return {
      component: text(line?.component),
      gsm: text(line?.gsm),
      composition: text(line?.composition),
    };
  });
  const care = text(doc.details?.care_text_en);
  // The wash care shows the choice until it is stored: a choice the core did
  // not take stays chosen beside its failure (and counts as unsaved), and a
  // busy workspace offers Try again for it while this pack is the one shown.
  const [careChoice, setCareChoice, careSent] = useSyncedCopy(syncKey, () => care);
  const careAction = useAction({ failureAsStatus: true });
  useHolds(careAction, [syncKey]);
  // The wash care's answer is of the pack and version it was chosen on: one
  // opened after starts with none.
  const owner = copiesKey(doc);
  const [careOwner, setCareOwner] = useState(owner);
  const careOwn = careOwner === owner;
  const chooseCare = (chosen: string) => {
    setCareOwner(owner);
    setCareChoice(chosen);
    void careAction.act(
      () => onSaveDetails(washCareDetails(chosen)),
      "Wash care saved ✓",
      () => careSent(chosen),
    );
  };
  const measureStatus = useSaveStatus(chestEdited, owner);
  const fabricStatus = useSaveStatus(fabricEdited, owner);

  const fabricText = mainFabricText(doc);
  const chestText = chestSummary(chest, sizes, unit);
  const summary =
    [fabricText, chestText].filter((part) => part !== "").join(" · ") ||
    "No fabric or measurements recorded on this pack yet.";
  const cover = firstAsset(doc, "cover_render");
  const calloutCount = (doc.callouts ?? []).length;
  const hasFlat =
    hasDrawableFlats(doc.flat_geometry) ||
    Boolean(firstAsset(doc, "flat_front") || firstAsset(doc, "flat_back"));
  const ratio = productionRatio(doc);
  const label = versionLabel(doc);
  const bulkSignOff = (doc.approvals ?? []).find(
    (a) => a.stage === "Approved for Bulk" && a.decision === "approved",
  );
  const poms = doc.poms ?? [];

  return (
    <div className="card" id="tpEditor">
      <div className="pack-head">
        <h3>📄 Pack — {text(doc.style?.name) || "Untitled style"}</h3>
        <span className="tag">
          Tech Pack {label}
          {doc.locked ? " 🔒" : ""}
        </span>
        <span className="tag">{sourceLabel(doc.source)}</span>
      </div>
      <p className="hint">
        The pack open for final check — opened from My Tech Packs above. Its approval, AI edits,
        wash care and pattern-house send all happen in this one place.
      </p>
      <p data-testid="pack-summary">{summary}</p>
      {cover && (
        <AssetImage path={cover.path} height={170} className="cover-image" alt="Cover render" />
      )}
      {cover && (
        <p className="hint">Cover render — {text(cover.original_name) || text(cover.path)}</p>
      )}
      {(hasFlat || calloutCount > 0) && (
        <div className="pack-flats">
          <div className="field-label">Technical flats &amp; callouts</div>
          {hasFlat && <FlatsPair doc={doc} compact />}
          <p className="hint">
            {calloutCount} {calloutCount === 1 ? "callout" : "callouts"} on this pack.{" "}
            {doc.locked
              ? "Read-only — this pack is locked."
              : !rights.edit
                ? "Read-only — your role cannot edit this pack."
                : "Edit callouts in Advanced — Flats & Callouts."}
          </p>
        </div>
      )}
      <div className="approval-row">
        {doc.status === "Approved for Bulk" ? (
          <>
            <span className="tag ok">
              ✓ CEO Approved
              {bulkSignOff?.created_at ? ` · ${bulkSignOff.created_at.slice(0, 10)}` : ""} — locked
              for production
            </span>
            {rights.approve && onUnlock && (
              <button type="button" className="btn ghost small" disabled={busy} onClick={onUnlock}>
                Unlock to edit
              </button>
            )}
            <span className="hint">
              Unlocking reopens editing; the approved version stays on record and sendable.
            </span>
          </>
        ) : rights.approve && onApprove ? (
          <>
            <button type="button" className="btn olive small" disabled={busy} onClick={onApprove}>
              ✓ Approve — final check passed
            </button>
            <span className="hint">
              Approving locks this pack for production and lists it under CEO Approved Techpack
              below.
            </span>
          </>
        ) : (
          <>
            <button
              type="button"
              className="btn small"
              disabled
              title="Only the CEO or Project Manager can approve a tech pack"
            >
              ✓ Approve — CEO/PM only
            </button>
            <span className="hint">
              {rights.edit
                ? "Your role can edit this pack; approval belongs to the CEO or Project Manager."
                : "Approvals are CEO / Project Manager work — add one in Team & Hiring to approve packs."}
            </span>
          </>
        )}
        {ratio.sizes.length > 0 && (
          <span className="ratio">
            Production ratio: {ratio.text} (
            {ratio.sizes.map((size) => `${size} ${text(ratio.values[size])}`).join(" · ")})
          </span>
        )}
      </div>

      <div className="field-label">Size guide — Chest ({chestUnit(chest, unit)})</div>
      <div className="chest-row">
        {sizes.map((size) => (
          <label key={size} className="field small">
            <span>{size}</span>
            <input
              aria-label={`Chest for size ${size}`}
              value={chestInputs[size] ?? ""}
              disabled={readOnly || patternMaster}
              onChange={(e) => setChestInputs((now) => ({ ...now, [size]: e.target.value }))}
            />
          </label>
        ))}
        {!readOnly && !patternMaster && (
          <>
            <button
              type="button"
              className="btn small"
              onClick={() =>
                quietly(
                  measureStatus
                    .run(() => onSave("poms", chestSaveBody(doc, chestInputs)))
                    .then(() => chestSaved(chestInputs)),
                )
              }
            >
              Save measurements
            </button>
            <Status text={measureStatus.status} />
          </>
        )}
      </div>
      {patternMaster && (
        <p className="hint">Pattern Masters can see the size guide but not edit it.</p>
      )}

      {poms.length > 1 && (
        <>
          <div className="field-label">
            Measurements — all points of measure ({measuredIn(poms, unit)})
          </div>
          <PomValuesTable
            poms={poms}
            sizes={sizes}
            unit={unit}
            lead={[["POM", (pom) => `${text(pom.code)} ${text(pom.name)}`]]}
          />
          <p className="hint">
            Category defaults prefilled this pack — confirm against the approved sample before bulk.
            Edit any value in Advanced.
          </p>
        </>
      )}

      <div className="fabric-row">
        {(
          [
            ["component", "Fabric"],
            ["gsm", "GSM"],
            ["composition", "Composition"],
          ] as const
        ).map(([key, name]) => (
          <label key={key} className="field">
            <span>{name}</span>
            <input
              value={fabric[key]}
              disabled={readOnly}
              onChange={(e) => setFabric((now) => ({ ...now, [key]: e.target.value }))}
            />
          </label>
        ))}
        {!readOnly && (
          <>
            <button
              type="button"
              className="btn small"
              onClick={() =>
                quietly(
                  fabricStatus
                    .run(() => onSave("bom", fabricSaveBody(doc, fabric)))
                    .then(() => fabricSaved(fabric)),
                )
              }
            >
              Save fabric
            </button>
            <Status text={fabricStatus.status} />
          </>
        )}
      </div>

      <label className="field">
        <span>Wash care (compliance, not design)</span>
        <ChoiceSelect
          aria-label="Wash care"
          value={careChoice}
          disabled={readOnly || careAction.busy}
          onChange={chooseCare}
          choices={CARE_LIBRARY.map((entry) => entry.text)}
        >
          <option value="">— Select wash care —</option>
        </ChoiceSelect>
        {careAction.busy && careOwn && <span className="hint">Saving…</span>}
      </label>
      <AnswerLine
        text={careAction.busy || !careOwn ? null : careAction.status}
        className={careAction.status?.startsWith("⚠") ? "error" : "hint"}
        answered={careAction.answered}
        retry={careOwn ? careAction.retry : null}
        busy={careAction.busy}
      />

      <div className="field-label">Files on this pack</div>
      {(doc.assets ?? []).length === 0 ? (
        <p className="hint">No files linked yet.</p>
      ) : (
        <ul className="plain-list">
          {(doc.assets ?? []).map((asset) => (
            <li key={asset.link_id ?? asset.asset_id}>
              {text(asset.original_name) || `Asset #${asset.asset_id}`} · {text(asset.role)}
              {asset.caption ? ` · ${asset.caption}` : ""}
            </li>
          ))}
        </ul>
      )}
      <div className="field-label">Version history</div>
      {revisions.length === 0 ? (
        <p className="hint">No history yet.</p>
      ) : (
        <ul className="plain-list" data-testid="revisions">
          {revisions.slice(0, 10).map((revision, i) => (
            <li key={revision.id ?? i}>
              {text(revision.created_at).slice(0, 10)} — {text(revision.note)}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
