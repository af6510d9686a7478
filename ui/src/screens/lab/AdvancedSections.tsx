// "Advanced sections": the working version section by section, each editor
// holding its own copy and saving it whole through the Lab screen; each reports
// its unsaved edits under its title.
import type { AssetLinkBody, PackHeaderBody } from "../../api/lab";
import { useState } from "react";
import type { Body } from "../../api/transport";
import type { PackVersion, PackView, Revision } from "../../api/replies";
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
import { UnsavedScope, useEditsRegister } from "../../shell/unsavedEdits";
import { useAsk } from "../../shell/ConfirmDialog";
import { unsavedEditsQuestion } from "../../shell/confirmations";

interface Props extends EditorProps {
  onSaveHeader: (body: PackHeaderBody) => Promise<unknown>;
  onSaveDetails: (fields: Body) => Promise<PackView>;
  onApplyChart: (body: ApplyChartBody) => Promise<string[]>;
  onRegrade: MeasureProps["onRegrade"];
  versions: PackVersion[];
  revisions: Revision[];
  onViewVersion: (versionId: number) => void;
  onLinkAsset: (body: AssetLinkBody) => Promise<PackView>;
}

// The sections by the names their unsaved edits are reported under.
const SECTIONS = {
  colourways: "1 · Cover & Colourways",
  style: "2 · Style Overview",
  callouts: "3 · Flats & Callouts",
  poms: "4 · Points of Measure",
  bom: "5 · Bill of Materials",
  construction: "6 · Construction",
  artwork: "7 · Artwork, Care & Packaging",
  quality: "8 · Quality & Compliance",
  schedule: "Approvals, Schedule & Versions",
};

export function AdvancedSections(props: Props) {
  const [shown, setShown] = useState(false);
  const { doc, readOnly, syncKey, onSave, carried } = props;
  // What every section editor is given.
  const editor = { doc, readOnly, syncKey, onSave, carried };
  const edits = useEditsRegister();
  const [dialog, ask] = useAsk();
  // Hiding the sections drops the edits they hold: asked first.
  const toggle = async () => {
    const named: string[] = Object.values(SECTIONS);
    const held = shown ? (edits?.sections() ?? []).filter((name) => named.includes(name)) : [];
    if (held.length > 0 && !(await ask(unsavedEditsQuestion(held)))) return;
    setShown(!shown);
  };
  return (
    <div className="card" id="lab-advanced">
      {dialog}
      <div className="lab-section-head">
        <h3>Advanced sections</h3>
        <button type="button" className="btn ghost small" onClick={() => void toggle()}>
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
          <UnsavedScope name={SECTIONS.colourways}>
            <ColourwaysSection {...editor} />
          </UnsavedScope>
          <UnsavedScope name={SECTIONS.style}>
            <StyleOverviewSection
              {...editor}
              onSaveHeader={props.onSaveHeader}
              onSaveDetails={props.onSaveDetails}
            />
          </UnsavedScope>
          <UnsavedScope name={SECTIONS.callouts}>
            <CalloutsSection {...editor} onLinkAsset={props.onLinkAsset} />
          </UnsavedScope>
          <UnsavedScope name={SECTIONS.poms}>
            <MeasurementsSection
              {...editor}
              onApplyChart={props.onApplyChart}
              onRegrade={props.onRegrade}
            />
          </UnsavedScope>
          <UnsavedScope name={SECTIONS.bom}>
            <BomSection {...editor} />
          </UnsavedScope>
          <UnsavedScope name={SECTIONS.construction}>
            <ConstructionSection {...editor} />
          </UnsavedScope>
          <UnsavedScope name={SECTIONS.artwork}>
            <ArtworkCareSection {...editor} onSaveDetails={props.onSaveDetails} />
          </UnsavedScope>
          <UnsavedScope name={SECTIONS.quality}>
            <QualitySection {...editor} onSaveDetails={props.onSaveDetails} />
          </UnsavedScope>
          <UnsavedScope name={SECTIONS.schedule}>
            <ScheduleSection
              {...editor}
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
