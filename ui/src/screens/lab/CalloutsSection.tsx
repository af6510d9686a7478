// "3 · Flats & Callouts": the numbered badges on the flats, each pointing at a
// construction operation or BOM lines, saved as the whole callouts section.
import { useRef, useState } from "react";
import type { AssetLinkBody } from "../../api/lab";
import type { PackView } from "../../api/replies";
import { AssetSlots, FlatFooter } from "./AssetSlots";
import { rowsOf, savedPosition, type CalloutEntry } from "./calloutRows";
import { CalloutRow } from "./CalloutRow";
import { FlatsPair, type FlatSide } from "./Flats";
import { FLAT_SIDES, linkedFlat, savedAssetId, viewAssetId } from "./flatsModel";
import {
  blankToNull,
  duplicateCodes,
  hasDrawableFlats,
  integerOrNull,
  nextCalloutCode,
  percentText,
} from "./labModel";
import { LabSectionCard } from "./shared";
import { quietly, useSaveStatus, useSyncedCopy } from "../../shell/editedCopy";
import { copiesKey } from "./carriedCopies";
import type { SectionSave } from "./sectionEditor";
import { useAssetReuse } from "./useAssetReuse";
import { rowsLead, type Carried } from "./carriedCopies";

interface Props {
  doc: PackView;
  readOnly: boolean;
  syncKey: string;
  onSave: SectionSave;
  carried?: Carried;
  // Links an asset to the pack; the reply replaces the open pack.
  onLinkAsset: (body: AssetLinkBody) => Promise<PackView>;
}

export function CalloutsSection(props: Props) {
  const { doc, readOnly, syncKey, onSave, onLinkAsset, carried } = props;
  const [rows, setRows, saved, edited] = useSyncedCopy(
    syncKey,
    () => rowsOf(doc.callouts ?? []),
    rowsLead("callouts", doc, carried),
  );
  const [selected, setSelected] = useState<string | null>(null);
  const [seenKey, setSeenKey] = useState(syncKey);
  if (seenKey !== syncKey) {
    setSeenKey(syncKey);
    setSelected(null);
  }
  const counter = useRef(0);
  const save = useSaveStatus(edited, copiesKey(doc));
  const drawable = hasDrawableFlats(doc.flat_geometry);
  const { linkError, slotProps } = useAssetReuse(doc, readOnly, onLinkAsset);

  const focusFeature = (key: string) =>
    window.setTimeout(() => {
      const input = document.getElementById(`callout-feature-${key}`) as HTMLInputElement | null;
      input?.scrollIntoView({ block: "center", behavior: "smooth" });
      input?.focus();
    }, 60);

  const add = (side: FlatSide, x: number | null, y: number | null) => {
    counter.current += 1;
    const key = `new-${counter.current}`;
    setRows((list) => [
      ...list,
      {
        key,
        callout_code: nextCalloutCode(list.map((row) => row.callout_code)),
        view: side,
        feature: "",
        construction_op_id: "",
        bom_line_ids: [],
        asset_id: viewAssetId(doc, side),
        note: "",
        x,
        y,
        xText: percentText(x),
        yText: percentText(y),
      },
    ]);
    setSelected(key);
    focusFeature(key);
  };
  const patch = (index: number, change: Partial<CalloutEntry>) =>
    setRows((list) => list.map((row, i) => (i === index ? { ...row, ...change } : row)));

  const submit = () => {
    const code = rows.find((row) => row.key === selected)?.callout_code ?? null;
    // Read inside the save: a position the browser could not read stops it unsent.
    const body = () => ({
      callouts: rows.map((row, index) => ({
        callout_code: row.callout_code,
        view: row.view,
        feature: row.feature,
        construction_op_id: integerOrNull(row.construction_op_id),
        bom_line_ids: row.bom_line_ids.map(Number),
        asset_id: savedAssetId(doc, row.view, row.asset_id),
        x: savedPosition(row, "x"),
        y: savedPosition(row, "y"),
        note: blankToNull(row.note),
        sort_order: index,
      })),
    });
    quietly(
      save
        .run(() => onSave("callouts", body()))
        .then((reply) => {
          saved(rows);
          const fresh = rowsOf(reply.callouts ?? []);
          setSelected(fresh.find((row) => code !== null && row.callout_code === code)?.key ?? null);
        }),
    );
  };

  const repeated = duplicateCodes(rows.map((row) => row.callout_code));
  const unplaced = rows.filter((row) => row.x === null || row.y === null).length;
  const showsFlats = drawable || FLAT_SIDES.some((side) => linkedFlat(doc, side) !== null);
  return (
    <LabSectionCard
      id="lab-s3"
      title="3 · Flats & Callouts"
      status={save.status}
      onSave={submit}
      readOnly={readOnly}
    >
      <p className="hint">
        {drawable
          ? "The front and back flats are auto-generated technical drawings from this pack's" +
            " garment category — category templates drawn by the core, not AI-generated" +
            " sketches. A slot below can reuse your Studio design image instead of the drawing" +
            " for that view — that image is a render, not a technical flat, and there is no" +
            " flat-image upload here yet. Detail-view generation (LMR·V1) and sketch drawing" +
            " (LMR·S1) are still planned, engines not available yet."
          : "Honest limit: no auto-generated flat drawing is available for this pack yet, and" +
            " there is no sketch drawing, detail-view generation or flat upload here — a slot" +
            " can only reuse the Studio design image, which is a render, not a technical" +
            " flat. Sketch Core (LMR·S1) and Detail Core (LMR·V1) are planned, engines not" +
            " available yet."}
      </p>
      {showsFlats && (
        <>
          <FlatsPair
            doc={doc}
            rows={rows}
            editable={!readOnly}
            selected={selected}
            onSelect={(index, focus) => {
              const key = rows[index]?.key ?? null;
              setSelected(key);
              if (focus && key) focusFeature(key);
            }}
            onAdd={(side, x, y) => add(side, x, y)}
            onMove={(index, x, y) =>
              patch(index, { x, y, xText: percentText(x), yText: percentText(y) })
            }
            footers={Object.fromEntries(
              FLAT_SIDES.map((side) => [
                side,
                <FlatFooter key={side} side={side} drawable={drawable} {...slotProps} />,
              ]),
            )}
          />
          {!readOnly && (
            <p className="hint">
              Click a flat to add a callout there; drag a numbered badge to move it; click a badge
              to jump to its row. Numbers are unique across front and back — never repeated. Save
              the section to keep changes.
            </p>
          )}
          <AssetSlots roles={["detail", "reference"]} {...slotProps} />
        </>
      )}
      {!showsFlats && (
        <AssetSlots roles={["flat_front", "flat_back", "detail", "reference"]} {...slotProps} />
      )}
      {repeated.length > 0 && (
        <p className="error">
          ⚠ Callout {repeated.length > 1 ? "numbers" : "number"} {repeated.join(", ")} used more
          than once — numbers must be unique across front and back, and the core will refuse the
          save.
        </p>
      )}
      {showsFlats && unplaced > 0 && (
        <p className="hint">
          {unplaced === 1
            ? "1 callout has no position, so no badge shows on the flat — type x / y " +
              "% in the row to place it."
            : `${unplaced} callouts have no position, so no badge shows on the flat — type x / y % in the row to place them.`}
        </p>
      )}
      {rows.length === 0 ? (
        <p className="hint">No callouts yet.</p>
      ) : (
        rows.map((row, index) => (
          <CalloutRow
            key={row.key}
            row={row}
            index={index}
            doc={doc}
            readOnly={readOnly}
            selected={selected}
            setSelected={setSelected}
            patch={patch}
            onRemove={() => {
              setRows((list) => list.filter((_, i) => i !== index));
              if (row.key === selected) setSelected(null);
            }}
          />
        ))
      )}
      {!readOnly && (
        <button type="button" className="btn ghost small" onClick={() => add("front", null, null)}>
          + Add callout
        </button>
      )}
      {linkError && <p className="error">⚠ {linkError}</p>}
      <p className="hint">
        A callout with no construction or BOM reference is a freeze blocker — every number on the
        flat must land somewhere checkable.
      </p>
    </LabSectionCard>
  );
}
