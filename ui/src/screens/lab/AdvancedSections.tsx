// "Advanced sections": the working version section by section, each editor
// holding its own copy and saving it whole through the frame.
import type { AssetLinkBody, PackHeaderBody } from "../../api/lab";
import { useState } from "react";
import type { Body } from "../../shell/api";
import type { PackVersion, PackView, Revision } from "../../shell/replies";
import type { ApplyChartBody } from "../../api/lab";
import { ArtworkCareSection } from "./ArtworkCareSection";
import { CalloutsSection } from "./CalloutsSection";
import { QualitySection } from "./QualitySection";
import { ScheduleSection } from "./ScheduleSection";
import { BomSection } from "./BomSection";
import { ColourwaysSection } from "./ColourwaysSection";
import { ConstructionSection } from "./ConstructionSection";
import { MeasurementsSection, type MeasureProps } from "./MeasurementsSection";
import type { EditorProps } from "./sectionEditor";
import { StyleOverviewSection } from "./StyleOverviewSection";

interface Props extends EditorProps {
  // The key of editors whose rows point at BOM lines: it changes after a BOM save.
  linkedKey: string;
  onSaveHeader: (body: PackHeaderBody) => Promise<unknown>;
  onSaveDetails: (fields: Body) => Promise<PackView>;
  onApplyChart: (body: ApplyChartBody) => Promise<string[]>;
  onRegrade: MeasureProps["onRegrade"];
  versions: PackVersion[];
  revisions: Revision[];
  onViewVersion: (versionId: number) => void;
  onLinkAsset: (body: AssetLinkBody) => Promise<PackView>;
}

export function AdvancedSections(props: Props) {
  const [shown, setShown] = useState(false);
  const { doc, readOnly, syncKey, onSave, linkedKey } = props;
  return (
    <div className="card" id="lab-advanced">
      <div className="lab-section-head">
        <h3>Advanced sections</h3>
        <button type="button" className="btn ghost small" onClick={() => setShown((now) => !now)}>
          {shown ? "Hide sections" : "Show sections"}
        </button>
      </div>
      <p className="hint">
        The full v2.1 detail — colourways, flats &amp; callouts, the POM diagram, BOM, construction,
        artwork &amp; care, quality, approvals &amp; schedule. Most packs never need it; everything
        here is saved on the same pack.
      </p>
      {shown && (
        <>
          <ColourwaysSection doc={doc} readOnly={readOnly} syncKey={syncKey} onSave={onSave} />
          <StyleOverviewSection
            doc={doc}
            readOnly={readOnly}
            syncKey={syncKey}
            onSave={onSave}
            onSaveHeader={props.onSaveHeader}
            onSaveDetails={props.onSaveDetails}
          />
          <CalloutsSection
            doc={doc}
            readOnly={readOnly}
            syncKey={linkedKey}
            onSave={onSave}
            onLinkAsset={props.onLinkAsset}
          />
          <MeasurementsSection
            doc={doc}
            readOnly={readOnly}
            syncKey={syncKey}
            onSave={onSave}
            onApplyChart={props.onApplyChart}
            onRegrade={props.onRegrade}
          />
          <BomSection doc={doc} readOnly={readOnly} syncKey={syncKey} onSave={onSave} />
          <ConstructionSection doc={doc} readOnly={readOnly} syncKey={linkedKey} onSave={onSave} />
          <ArtworkCareSection
            doc={doc}
            readOnly={readOnly}
            syncKey={syncKey}
            onSave={onSave}
            onSaveDetails={props.onSaveDetails}
          />
          <QualitySection
            doc={doc}
            readOnly={readOnly}
            syncKey={syncKey}
            onSave={onSave}
            onSaveDetails={props.onSaveDetails}
          />
          <ScheduleSection
            doc={doc}
            readOnly={readOnly}
            syncKey={syncKey}
            onSave={onSave}
            versions={props.versions}
            revisions={props.revisions}
            onViewVersion={props.onViewVersion}
          />
        </>
      )}
    </div>
  );
}
