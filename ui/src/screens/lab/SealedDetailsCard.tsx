// The sealed version's artwork, care and packaging, quality, approvals and
// schedule, as its snapshot holds them.
import type {
  ArtworkPlacement,
  LabTest,
  PackSignOff,
  QcCheckpoint,
  ScheduleMilestone,
} from "../../api/replies";
import { text } from "./labModel";
import type { Snapshot } from "./sealedSnapshot";
import { LabelLine } from "./shared";

interface SealedSections {
  artwork?: ArtworkPlacement[];
  qc_checkpoints?: QcCheckpoint[];
  lab_tests?: LabTest[];
  approvals?: PackSignOff[];
  schedule?: ScheduleMilestone[];
}

const isSet = (value: unknown) => value !== undefined && value !== null && value !== "";

// "{critical} / {major} / {minor}", only when the major level is set.
export function aqlLine(details: Record<string, unknown>): string {
  if (!isSet(details.aql_major)) return "";
  const level = (value: unknown) => (isSet(value) ? text(value) : "not set");
  return `${level(details.aql_critical)} / ${text(details.aql_major)} / ${level(details.aql_minor)}`;
}

export function labTestResult(test: LabTest): string {
  const status = test.result_status ? test.result_status.replace(/_/g, " ") : "not tested";
  return ` · result: ${status}${test.result_value ? ` (${test.result_value})` : ""}`;
}

export function SealedDetailsCard({ snapshot }: { snapshot: Snapshot }) {
  const sections = snapshot as Snapshot & SealedSections;
  const details = snapshot.details ?? {};
  const sampling = [details.sampling_standard, details.inspection_level, details.sampling_type]
    .filter(isSet)
    .map(text)
    .join(" · ");
  return (
    <div className="card" data-testid="sealed-details">
      <h4>Artwork, Care &amp; Packaging</h4>
      {(sections.artwork ?? []).map((placement, i) => (
        <div key={placement.id ?? i}>
          <b>{text(placement.technique)}</b>
          {placement.motif_name ? ` — ${placement.motif_name}` : ""}
          {placement.placement_text ? ` · ${placement.placement_text}` : ""}
        </div>
      ))}
      <LabelLine label="No artwork confirmed" value={details.artwork_none_confirmed ? "Yes" : ""} />
      <LabelLine label="Care (EN)" value={text(details.care_text_en)} />
      <LabelLine label="Care (BN)" value={text(details.care_text_bn)} />
      <LabelLine label="Polybag" value={text(details.polybag_spec)} />
      <LabelLine label="Pcs / carton" value={text(details.pcs_per_carton)} />
      <h4>Quality</h4>
      {(sections.qc_checkpoints ?? []).map((checkpoint, i) => (
        <div key={checkpoint.id ?? i}>
          [{text(checkpoint.stage)}] {text(checkpoint.checkpoint)}
          {checkpoint.critical ? " · ⚠ critical" : ""}
        </div>
      ))}
      {(sections.lab_tests ?? []).map((test, i) => (
        <div key={test.id ?? i}>
          <b>{text(test.test_name)}</b>
          {test.method_standard ? ` · ${test.method_standard}` : ""}
          {test.requirement ? ` — ${test.requirement}` : ""}
          {labTestResult(test)}
        </div>
      ))}
      <LabelLine label="AQL critical / major / minor" value={aqlLine(details)} />
      <LabelLine label="Sampling" value={sampling} />
      <LabelLine label="Origin" value={text(details.origin_country)} />
      <LabelLine label="Fibre content" value={text(details.fibre_content)} />
      <LabelLine label="Notes to factory" value={text(details.notes_to_factory)} />
      <h4>Approvals &amp; schedule</h4>
      {(sections.approvals ?? []).map((signOff, i) => (
        <div key={signOff.id ?? i}>
          ✓ {text(signOff.stage)} — {text(signOff.decision)} by {text(signOff.actor_name_snapshot)}{" "}
          ({text(signOff.actor_role)})
        </div>
      ))}
      {(sections.schedule ?? []).map((milestone, i) => (
        <div key={milestone.id ?? i}>
          {text(milestone.milestone)} — planned {text(milestone.planned_date) || "—"}
          {milestone.deliverables ? ` · ${milestone.deliverables}` : ""}
          {milestone.actual_date ? ` · done ${milestone.actual_date}` : ""} (
          {text(milestone.status)})
        </div>
      ))}
    </div>
  );
}
