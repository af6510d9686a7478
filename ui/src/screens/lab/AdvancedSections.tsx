// "Advanced sections": the working version section by section, each editor
// holding its own copy and saving it whole through the frame; each reports
// its unsaved edits under its title.
import type { PackHeaderBody } from "../../api/lab";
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
import { UnsavedScope } from "./unsavedEdits";

interface Props extends EditorProps {
  // The key of editors whose rows point at BOM lines: it changes after a BOM save.
  linkedKey: string;
  onSaveHeader: (body: PackHeaderBody) => Promise<unknown>;
  onSaveDetails: (fields: Body) => Promise<PackView>;
  onApplyChart: (body: ApplyChartBody) => Promise<unknown>;
  onRegrade: MeasureProps["onRegrade"];
  versions: PackVersion[];
  revisions: Revision[];
  onViewVersion: (versionId: number) => void;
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
          <UnsavedScope name="1 · Cover & Colourways">
            <ColourwaysSection doc={doc} readOnly={readOnly} syncKey={syncKey} onSave={onSave} />
          </UnsavedScope>
          <UnsavedScope name="2 · Style Overview">
            <StyleOverviewSection
              doc={doc}
              readOnly={readOnly}
              syncKey={syncKey}
              onSave={onSave}
              onSaveHeader={props.onSaveHeader}
              onSaveDetails={props.onSaveDetails}
            />
          </UnsavedScope>
          <UnsavedScope name="3 · Flats & Callouts">
            <CalloutsSection doc={doc} readOnly={readOnly} syncKey={linkedKey} onSave={onSave} />
          </UnsavedScope>
          <UnsavedScope name="4 · Points of Measure">
            <MeasurementsSection
              doc={doc}
              readOnly={readOnly}
              syncKey={syncKey}
              onSave={onSave}
              onApplyChart={props.onApplyChart}
              onRegrade={props.onRegrade}
            />
          </UnsavedScope>
          <UnsavedScope name="5 · Bill of Materials">
            <BomSection doc={doc} readOnly={readOnly} syncKey={syncKey} onSave={onSave} />
          </UnsavedScope>
          <UnsavedScope name="6 · Construction">
            <ConstructionSection
              doc={doc}
              readOnly={readOnly}
              syncKey={linkedKey}
              onSave={onSave}
            />
          </UnsavedScope>
          <UnsavedScope name="7 · Artwork, Care & Packaging">
            <ArtworkCareSection
              doc={doc}
              readOnly={readOnly}
              syncKey={syncKey}
              onSave={onSave}
              onSaveDetails={props.onSaveDetails}
            />
          </UnsavedScope>
          <UnsavedScope name="8 · Quality & Compliance">
            <QualitySection
              doc={doc}
              readOnly={readOnly}
              syncKey={syncKey}
              onSave={onSave}
              onSaveDetails={props.onSaveDetails}
            />
          </UnsavedScope>
          <UnsavedScope name="Approvals, Schedule & Versions">
            <ScheduleSection
              doc={doc}
              readOnly={readOnly}
              syncKey={syncKey}
              onSave={onSave}
              versions={props.versions}
              revisions={props.revisions}
              onViewVersion={props.onViewVersion}
            />
          </UnsavedScope>
        </>
      )}
    </div>
  );
}
