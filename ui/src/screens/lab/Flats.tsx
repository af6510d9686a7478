// The technical flats: each view the pack's linked image when it can be
// shown, else the drawing from the pack view's sketch geometry, with the
// callout badges placed on it; in the editor a click adds a callout and a
// badge drags to move it (pointer events with capture, so the drag follows the
// pointer in WebKitGTK as in Chromium).
import { useRef, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import type { Callout, FlatView, PackView } from "../../api/replies";
import { useShownImageSource } from "../../shell/fileImage";
import { LOADING_IMAGE } from "./AssetImage";
import {
  assetName,
  FLAT_SIDES,
  flatShown,
  linkedFlat,
  SLOT_LABELS,
  type FlatSide,
} from "./flatsModel";
import {
  calloutView,
  circlesOf,
  clampRound,
  detailPaths,
  FLAT_H,
  FLAT_W,
  outlinePolygons,
  pointsText,
  readPosition,
  text,
  viewDrawable,
} from "./labModel";

export type { FlatSide };

export const FLAT_LABELS: Record<FlatSide, string> = {
  front: SLOT_LABELS.flat_front,
  back: SLOT_LABELS.flat_back,
};

export function FlatDrawing({ view }: { view: FlatView | undefined }) {
  return (
    <svg
      viewBox={`0 0 ${FLAT_W} ${FLAT_H}`}
      className="flat-svg"
      role="img"
      aria-label="Flat drawing"
    >
      <rect x="0" y="0" width={FLAT_W} height={FLAT_H} fill="#f7f4ec" />
      {outlinePolygons(view).map((poly, i) => (
        <polygon
          key={`o${i}`}
          points={pointsText(poly)}
          fill="#ffffff"
          stroke="#2a2a26"
          strokeWidth={2.5}
          strokeLinejoin="round"
        />
      ))}
      {detailPaths(view).map((detail, i) => {
        // A closed detail is an unfilled polygon, an open one a line with round ends.
        const Shape = detail.closed ? "polygon" : "polyline";
        return (
          <Shape
            key={`d${i}`}
            points={pointsText(detail.pts)}
            fill="none"
            stroke="#55534a"
            strokeWidth={1.6}
            strokeLinecap={detail.closed ? undefined : "round"}
            strokeLinejoin={detail.closed ? undefined : "round"}
            strokeDasharray={detail.dash ? "6 4" : undefined}
          />
        );
      })}
      {circlesOf(view).map(([x, y, r], i) => (
        <circle
          key={`c${i}`}
          cx={(x * FLAT_W).toFixed(1)}
          cy={(y * FLAT_H).toFixed(1)}
          r={r.toFixed(1)}
          fill="none"
          stroke="#55534a"
          strokeWidth={1.6}
        />
      ))}
    </svg>
  );
}

// A row placed on the flats: its key and what it shows.
export interface PlacedRow {
  key: string;
  callout_code?: string | null;
  feature?: string | null;
  view?: string | null;
  x: number | null;
  y: number | null;
}

export function placedFromCallouts(callouts: Callout[]): PlacedRow[] {
  return callouts.map((callout, i) => ({
    key: String(callout.id ?? `c${i}`),
    callout_code: callout.callout_code,
    feature: callout.feature,
    view: callout.view,
    x: readPosition(callout.x),
    y: readPosition(callout.y),
  }));
}

interface PanelProps {
  doc: PackView;
  side: FlatSide;
  rows: PlacedRow[];
  editable: boolean;
  selected: string | null;
  compact: boolean;
  onSelect?: (index: number, focus: boolean) => void;
  onAdd?: (side: FlatSide, x: number, y: number) => void;
  onMove?: (index: number, x: number, y: number) => void;
  footer?: ReactNode;
}

function fractionsIn(element: HTMLElement, clientX: number, clientY: number): [number, number] {
  const box = element.getBoundingClientRect();
  return [
    clampRound((clientX - box.left) / Math.max(1, box.width)),
    clampRound((clientY - box.top) / Math.max(1, box.height)),
  ];
}

const MISSING: Record<"loading" | "unavailable", string> = {
  loading: LOADING_IMAGE,
  unavailable: "The linked flat image can't be displayed here.",
};

export function FlatPanel({
  doc,
  side,
  rows,
  editable,
  selected,
  compact,
  onSelect,
  onAdd,
  onMove,
  footer,
}: PanelProps) {
  const surface = useRef<HTMLDivElement>(null);
  const press = useRef<{ x: number; y: number } | null>(null);
  const drag = useRef<{ index: number; x: number; y: number; moved: boolean } | null>(null);
  const view = doc.flat_geometry?.[side];
  const drawable = viewDrawable(view);
  const linked = linkedFlat(doc, side);
  // A file the web view could not decode counts as one that cannot be shown.
  const { source, failed } = useShownImageSource(linked?.path);
  const shown = flatShown(Boolean(linked), source.state, drawable);
  const onFlat = shown === "image" || shown === "drawing";
  const canPlace = editable && onFlat;
  const label = `${FLAT_LABELS[side]}${linked ? " · your linked image" : drawable ? " · auto-generated drawing" : ""}`;

  const onSurfaceDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    press.current = { x: event.clientX, y: event.clientY };
  };
  const onSurfaceClick = (event: React.MouseEvent<HTMLDivElement>) => {
    if (!canPlace || !surface.current) return;
    const start = press.current;
    press.current = null;
    if (start && Math.hypot(event.clientX - start.x, event.clientY - start.y) > 6) return;
    const [x, y] = fractionsIn(surface.current, event.clientX, event.clientY);
    onAdd?.(side, x, y);
  };

  const onBadgeDown = (index: number) => (event: ReactPointerEvent<HTMLButtonElement>) => {
    event.stopPropagation();
    if (!editable) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { index, x: event.clientX, y: event.clientY, moved: false };
    onSelect?.(index, false);
  };
  const onBadgeMove = (event: ReactPointerEvent<HTMLButtonElement>) => {
    const current = drag.current;
    if (!current || !surface.current || (event.buttons & 1) === 0) return;
    if (!current.moved && Math.hypot(event.clientX - current.x, event.clientY - current.y) <= 3)
      return;
    current.moved = true;
    const [x, y] = fractionsIn(surface.current, event.clientX, event.clientY);
    onMove?.(current.index, x, y);
  };
  const onBadgeUp = (index: number) => (event: ReactPointerEvent<HTMLButtonElement>) => {
    event.stopPropagation();
    const current = drag.current;
    drag.current = null;
    event.currentTarget.releasePointerCapture?.(event.pointerId);
    onSelect?.(index, !(current?.moved ?? false));
  };

  const badges = rows
    .map((row, index) => ({ row, index }))
    .filter(({ row }) => calloutView(row) === side && row.x !== null && row.y !== null)
    .sort((a, b) => Number(a.row.key === selected) - Number(b.row.key === selected));

  return (
    <div className={`flat-panel${compact ? " compact" : ""}`} data-testid={`flat-${side}`}>
      <div className="hint">{label}</div>
      {onFlat ? (
        <div
          ref={surface}
          className={`flat-surface${canPlace ? " placing" : ""}`}
          title={canPlace ? "Click to add a callout here" : undefined}
          onPointerDown={onSurfaceDown}
          onClick={onSurfaceClick}
          data-view={side}
          data-shows={shown}
        >
          {shown === "image" && source.state === "ready" ? (
            <img
              className="flat-image"
              src={source.src}
              alt={`${FLAT_LABELS[side]} — ${linked ? assetName(linked) : ""}`}
              draggable={false}
              onError={failed}
            />
          ) : (
            <FlatDrawing view={view} />
          )}
          {badges.map(({ row, index }) => {
            const code = text(row.callout_code);
            const tip = `${code || "?"} — ${text(row.feature) || "new callout"}`;
            return (
              <button
                type="button"
                key={row.key}
                className={`callout-badge${row.key === selected ? " selected" : ""}${compact ? " compact" : ""}${code.length > 2 ? " long" : ""}`}
                style={{ left: `${(row.x ?? 0) * 100}%`, top: `${(row.y ?? 0) * 100}%` }}
                title={tip}
                aria-label={editable ? `Callout ${tip}. Drag to move.` : `Callout ${tip}`}
                onPointerDown={onBadgeDown(index)}
                onPointerMove={onBadgeMove}
                onPointerUp={editable ? onBadgeUp(index) : undefined}
                onPointerCancel={() => {
                  drag.current = null;
                }}
                onClick={(event) => {
                  event.stopPropagation();
                  if (!editable) onSelect?.(index, false);
                }}
              >
                {code || "?"}
              </button>
            );
          })}
        </div>
      ) : (
        <div className="flat-missing hint">
          {shown === "none" ? `No ${side} flat yet.` : MISSING[shown]}
        </div>
      )}
      {footer}
    </div>
  );
}

interface PairProps {
  doc: PackView;
  rows?: PlacedRow[];
  editable?: boolean;
  selected?: string | null;
  compact?: boolean;
  onSelect?: (index: number, focus: boolean) => void;
  onAdd?: (side: FlatSide, x: number, y: number) => void;
  onMove?: (index: number, x: number, y: number) => void;
  footers?: Partial<Record<FlatSide, ReactNode>>;
}

export function FlatsPair({
  doc,
  rows,
  editable = false,
  selected = null,
  compact = false,
  onSelect,
  onAdd,
  onMove,
  footers,
}: PairProps) {
  const placed = rows ?? placedFromCallouts(doc.callouts ?? []);
  return (
    <div className="flats-pair">
      {FLAT_SIDES.map((side) => (
        <FlatPanel
          key={side}
          doc={doc}
          side={side}
          rows={placed}
          editable={editable}
          selected={selected}
          compact={compact}
          onSelect={onSelect}
          onAdd={onAdd}
          onMove={onMove}
          footer={footers?.[side]}
        />
      ))}
    </div>
  );
}
