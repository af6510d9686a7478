// The measurement diagram at the head of the POM editor: the pack's front and
// back images with a marker per point of measure placed on that view. It
// reads the pack as saved, not the editor's unsaved rows.
import type { PackAsset, PackView } from "../../api/replies";
import { useShownImageSource } from "../../shell/fileImage";
import { diagramImages, diagramMarkers, FLAT_SIDES, type FlatSide } from "./flatsModel";
import { text } from "./labModel";

function DiagramPanel({
  doc,
  side,
  image,
}: {
  doc: PackView;
  side: FlatSide;
  image: PackAsset | null;
}) {
  const { source, failed } = useShownImageSource(image?.path);
  const markers = diagramMarkers(doc.poms ?? [], side);
  return (
    <div className="diagram-panel" data-testid={`diagram-${side}`}>
      <div className="field-label">Measurement diagram — {side}</div>
      {image && source.state === "ready" && (
        <div className="diagram-frame">
          <img
            src={source.src}
            alt={`Measurement diagram — ${side}: ${text(image.original_name) || text(image.role)}`}
            draggable={false}
            onError={failed}
          />
          {markers.map((marker) => (
            <b
              key={marker.key}
              className="diagram-marker"
              style={{ left: `${marker.left}%`, top: `${marker.top}%` }}
              title={`${marker.code} — ${marker.name}`}
            >
              {marker.code}
            </b>
          ))}
        </div>
      )}
      {markers.length === 0 && (
        <p className="hint">
          No POM markers placed on this view yet — set diagram x/y in the table.
        </p>
      )}
    </div>
  );
}

export function MeasurementDiagram({ doc }: { doc: PackView }) {
  const images = diagramImages(doc);
  if (!images.front && !images.back) {
    return (
      <p className="hint">
        No flat linked yet — the measurement diagram appears once a front or back flat is linked in
        Section 3.
      </p>
    );
  }
  return (
    <div className="diagram-pair">
      {FLAT_SIDES.map((side) => (
        <DiagramPanel key={side} doc={doc} side={side} image={images[side]} />
      ))}
    </div>
  );
}
