// The style overview: the style's commercial facts and the pack's detail texts.
import type { PackHeaderBody } from "../../api/lab";
import type { Body } from "../../api/transport";
import type { PackView } from "../../api/replies";
import { formatMoney } from "../../api/money";
import { text } from "./labModel";
import { overviewDetails, overviewForm, overviewHeader } from "./styleOverviewForm";
import { LabSectionCard } from "./shared";
import { quietly, useSaveStatus, useSyncedCopy } from "../../shell/editedCopy";
import { copiesKey } from "./carriedCopies";
import { type EditorProps } from "./sectionEditor";
import { detailsChange } from "./sectionBodies";
import { ChoiceSelect } from "../../shell/fields";

const COMPLIANCE_MODES = [
  ["export", "Export"],
  ["local", "Local"],
  ["none", "None"],
] as const;

interface OverviewProps extends EditorProps {
  onSaveHeader: (body: PackHeaderBody) => Promise<unknown>;
  onSaveDetails: (fields: Body) => Promise<PackView>;
}

export function StyleOverviewSection({
  doc,
  readOnly,
  syncKey,
  onSaveHeader,
  onSaveDetails,
}: OverviewProps) {
  const [form, setForm, saved, edited] = useSyncedCopy(syncKey, () => overviewForm(doc));
  const save = useSaveStatus(edited, copiesKey(doc));
  const set = (key: string) => (e: { target: { value: string } }) =>
    setForm((now) => ({ ...now, [key]: e.target.value }));
  const style = doc.style ?? {};
  const fabrics = (doc.bom ?? []).filter((line) =>
    text(line.group_name).toLowerCase().includes("main fabric"),
  );
  const submit = () => {
    const details = detailsChange(overviewDetails, form, overviewForm(doc));
    quietly(
      save
        .run(async () => {
          await onSaveHeader(overviewHeader(form));
          return onSaveDetails(details);
        })
        .then(() => saved(form)),
    );
  };
  const input = (key: string, label: string, placeholder?: string) => (
    <label className="field">
      <span>{label}</span>
      <input value={form[key]} placeholder={placeholder} disabled={readOnly} onChange={set(key)} />
    </label>
  );
  const area = (key: string, label: string, rows: number) => (
    <label className="field">
      <span>{label}</span>
      <textarea rows={rows} value={form[key]} disabled={readOnly} onChange={set(key)} />
    </label>
  );
  return (
    <LabSectionCard
      id="lab-s2"
      title="2 · Style Overview"
      status={save.status}
      onSave={submit}
      readOnly={readOnly}
    >
      <div className="two-col">
        <div>
          <p>
            <b>Style</b> {text(style.name)} ({text(style.code)}) · Season #{text(style.season_id)}
            {style.category_id ? ` · Category #${style.category_id}` : ""}
          </p>
          <p>
            <b>Target price</b>{" "}
            {formatMoney(
              typeof style.target_price === "number" ? Math.round(style.target_price * 100) : null,
            )}{" "}
            · <b>MOQ / colour</b> {text(style.moq_per_colour) || "—"} · <b>Lead time</b>{" "}
            {style.lead_days ? `${style.lead_days} days` : "—"}
          </p>
          <p className="hint">Commercial facts are edited on the Style in Seasons.</p>
          {input("base_size", "Base size")}
          {input("measurement_condition", "Measurement condition", "e.g. measured flat, relaxed")}
          <label className="field">
            <span>Compliance mode</span>
            <ChoiceSelect
              value={form.compliance_mode}
              disabled={readOnly}
              onChange={(compliance_mode) => setForm((now) => ({ ...now, compliance_mode }))}
              choices={COMPLIANCE_MODES}
            >
              <option value="">Not set</option>
            </ChoiceSelect>
          </label>
        </div>
        <div>
          {input("season_label", "Season")}
          {input("department", "Department")}
          {input("origin_country", "Origin country")}
          {area("design_intent", "Design intent", 3)}
          {area("fit_intent", "Fit intent", 2)}
          {area("notes_to_factory", "Notes to factory", 3)}
          {area("key_features", "Key features (one per line)", 3)}
        </div>
      </div>
      <p>
        <b>Main fabric (from the BOM):</b>{" "}
        {fabrics.length === 0
          ? "No Main Fabric BOM lines yet — add them in Section 5."
          : fabrics
              .map(
                (line) =>
                  `${text(line.component)}${line.composition ? ` — ${line.composition}` : ""}${line.gsm ? `, ${line.gsm} GSM` : ""}`,
              )
              .join(" · ")}
      </p>
    </LabSectionCard>
  );
}
