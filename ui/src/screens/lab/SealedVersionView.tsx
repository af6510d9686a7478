// A frozen version read back from its sealed snapshot, in place of the
// working draft: what the pack said when it was sealed.
import type { PackVersion } from "../../api/replies";
import { formatMoney } from "../../api/money";
import { AssetImage } from "./AssetImage";
import { measuredIn, text } from "./labModel";
import { SealedDetailsCard } from "./SealedDetailsCard";
import type { Snapshot } from "./sealedSnapshot";
import { LabelLine as Line, PomValuesTable } from "./shared";

export interface SealedVersion {
  version: PackVersion;
  snapshot: Snapshot;
}

// The route carries the snapshot as its canonical text.
export function sealedFromReply(reply: { version: PackVersion; snapshot: unknown }): SealedVersion {
  const snapshot =
    typeof reply.snapshot === "string"
      ? (JSON.parse(reply.snapshot) as Snapshot)
      : ((reply.snapshot ?? {}) as Snapshot);
  return { version: reply.version, snapshot };
}

const money = (minor: unknown, currency: unknown) =>
  formatMoney(typeof minor === "number" ? minor : null, text(currency));

export function SealedVersionView({ sealed }: { sealed: SealedVersion }) {
  const { version, snapshot } = sealed;
  const sizes = snapshot.size_set ?? [];
  // The unit the measurements were sealed in, as the PDF reads it.
  const unit = text(snapshot.measurement_unit) || "in";
  // The cover as sealed: the snapshot's first cover render.
  const cover = (snapshot.assets ?? []).find((asset) => asset.role === "cover_render") ?? null;
  const details = snapshot.details ?? {};
  const features = Array.isArray(details.key_features)
    ? (details.key_features as unknown[]).map(text).join(" · ")
    : "";
  return (
    <div data-testid="sealed-version">
      <div className="card">
        <h3>
          📌 {text(version.version_label)} — frozen {text(version.issued_at)}
        </h3>
        <Line label="Lifecycle at freeze" value={text(version.lifecycle_status)} />
        <Line label="Change summary" value={text(version.change_summary)} />
        <Line label="Snapshot hash" value={text(version.snapshot_hash)} />
        <Line
          label="Style"
          value={
            snapshot.style ? `${text(snapshot.style.name)} (${text(snapshot.style.code)})` : ""
          }
        />
        <Line label="Base size" value={text(snapshot.base_size)} />
        <Line label="Size set" value={sizes.join(" · ")} />
        <AssetImage asset={cover} height={200} className="cover-image" />
      </div>
      <div className="card">
        <h4>Colourways</h4>
        {(snapshot.colourways ?? []).length === 0 ? (
          <p className="hint">None.</p>
        ) : (
          (snapshot.colourways ?? []).map((c, i) => (
            <div key={c.id ?? i}>
              <b>{text(c.name)}</b>
              {c.standard_code ? ` · ${text(c.standard_system)} ${c.standard_code}` : ""}
              {c.hex ? ` · hex ${c.hex}` : ""}
              {c.shade_tolerance ? ` · shade tol ${c.shade_tolerance}` : ""}
              {c.is_primary ? " · primary" : ""}
              {` · dips A ${text(c.lab_dip_a_status)} / B ${text(c.lab_dip_b_status)} / C ${text(c.lab_dip_c_status)}`}
            </div>
          ))
        )}
        <h4>Style intent</h4>
        <Line label="Design intent" value={text(details.design_intent)} />
        <Line label="Fit intent" value={text(details.fit_intent)} />
        <Line label="Key features" value={features} />
      </div>
      <div className="card">
        <h4>Callouts</h4>
        {(snapshot.callouts ?? []).length === 0 ? (
          <p className="hint">None.</p>
        ) : (
          (snapshot.callouts ?? []).map((c, i) => (
            <div key={c.id ?? i}>
              {text(c.callout_code)} ({text(c.view) || "front"}) — {text(c.feature)}
              {c.note ? ` · ${c.note}` : ""}
            </div>
          ))
        )}
        <h4>Points of Measure ({measuredIn(snapshot.poms ?? [], unit)})</h4>
        <PomValuesTable
          poms={snapshot.poms ?? []}
          sizes={sizes}
          unit={unit}
          lead={[
            ["Code", (pom) => text(pom.code)],
            [
              "POM",
              (pom) =>
                `${text(pom.name)}${pom.half_measure ? " (1/2, flat)" : ""}${
                  pom.tolerance_value !== null && pom.tolerance_value !== undefined
                    ? ` · tol ±${pom.tolerance_value} ${text(pom.tolerance_unit)}`
                    : ""
                }`,
            ],
          ]}
        />
      </div>
      <div className="card">
        <h4>Bill of Materials</h4>
        <table className="lab-table">
          <thead>
            <tr>
              {["Code", "Group", "Component", "Consumption", "Unit cost", "Line total"].map(
                (name) => (
                  <th key={name}>{name}</th>
                ),
              )}
            </tr>
          </thead>
          <tbody>
            {(snapshot.bom ?? []).map((line, i) => (
              <tr key={line.id ?? i}>
                <td>{text(line.line_code)}</td>
                <td>{text(line.group_name)}</td>
                <td>{text(line.component)}</td>
                <td>
                  {line.consumption_per_pc !== null && line.consumption_per_pc !== undefined
                    ? `${line.consumption_per_pc} ${text(line.unit)}`
                    : "—"}
                </td>
                <td>{money(line.unit_cost_minor, line.currency)}</td>
                <td>{money(line.line_total_minor, line.currency)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <h4>Construction</h4>
        {(snapshot.construction ?? []).map((op, i) => (
          <div key={op.id ?? i}>
            <b>{text(op.op_no)}.</b> {text(op.operation)}
            {op.stitch_type ? ` · ${op.stitch_type}` : ""}
            {op.iso_stitch_class ? ` (ISO ${op.iso_stitch_class})` : ""}
            {op.spi !== null && op.spi !== undefined ? ` · ${op.spi} SPI` : " · SPI n/a"}
            {op.finished_dimension ? ` · finished ${op.finished_dimension}` : ""}
            {op.critical ? " · ⚠ critical" : ""}
          </div>
        ))}
      </div>
      <SealedDetailsCard snapshot={snapshot} />
    </div>
  );
}
