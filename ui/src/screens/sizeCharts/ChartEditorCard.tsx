// The chosen chart's draft: its name, unit and sizes, its measurement rows and
// production ratio, saved as the next version or archived.
import type { Dispatch, SetStateAction } from "react";
import type { PomRow, SizeChart } from "../../api/replies";
import {
  cellText,
  rowValue,
  splitSizes,
  withCell,
  type ChartAccess,
  type Draft,
} from "./sizeChartsModel";
import type { ChartActions } from "./useChartActions";
import { ChoiceSelect } from "../../shell/fields";
import { NumberBox } from "../../shell/numberBox";

interface Props {
  chart: SizeChart;
  draft: Draft;
  setDraft: Dispatch<SetStateAction<Draft | null>>;
  access: ChartAccess;
  actingRole: string;
  busy: boolean;
  actions: ChartActions;
}

export function ChartEditorCard({
  chart,
  draft,
  setDraft,
  access,
  actingRole,
  busy,
  actions,
}: Props) {
  const { save, toggleArchive } = actions;
  const mayEdit = access === "edit";
  const draftSizes = draft ? splitSizes(draft.sizes) : [];

  const updateRow = (index: number, change: Partial<PomRow>) =>
    setDraft((current) =>
      current
        ? {
            ...current,
            poms: current.poms.map((row, i) => (i === index ? { ...row, ...change } : row)),
          }
        : current,
    );

  const setCell = (index: number, size: string, text: string) => {
    if (!draft || !chart) return;
    setDraft({
      ...draft,
      poms: draft.poms.map((old, i) =>
        i === index ? withCell(old, chart.sizes, size, text) : old,
      ),
    });
  };

  return (
    <div className="card chart-editor">
      <h3>
        {chart.name} — version {chart.version}
      </h3>
      <div className="row2">
        <div className="field">
          <label htmlFor="chart-name">Chart name</label>
          <input
            id="chart-name"
            disabled={!mayEdit}
            value={draft.name}
            onChange={(event) => setDraft({ ...draft, name: event.target.value })}
          />
        </div>
        <div className="field">
          <label htmlFor="chart-unit">Unit</label>
          {/* A chart stored in another unit ("mm", "inches") shows it as it is
              beside the two offered; saved unchanged, the core keeps it. */}
          <ChoiceSelect
            id="chart-unit"
            disabled={!mayEdit}
            value={draft.unit}
            onChange={(unit) => setDraft({ ...draft, unit })}
            choices={[
              ["in", "in"],
              ["cm", "cm"],
            ]}
          />
        </div>
      </div>
      <div className="field">
        <label htmlFor="chart-sizes">Sizes (in order, comma separated)</label>
        <input
          id="chart-sizes"
          disabled={!mayEdit}
          value={draft.sizes}
          onChange={(event) => setDraft({ ...draft, sizes: event.target.value })}
        />
      </div>
      {draft.poms.length === 0 ? (
        <p className="hint">
          No measurement rows yet{mayEdit ? " — add the first one below." : "."}
        </p>
      ) : (
        <table className="lab-table">
          <thead>
            <tr>
              <th>Code</th>
              <th>Point of measure</th>
              <th>Method</th>
              <th>Grade</th>
              {draftSizes.map((size) => (
                <th key={size}>{size}</th>
              ))}
              {mayEdit && <th />}
            </tr>
          </thead>
          <tbody>
            {draft.poms.map((row, index) => (
              <tr key={index}>
                {(["code", "name", "method", "grade"] as const).map((field) => (
                  <td key={field}>
                    <input
                      aria-label={`${field} ${index + 1}`}
                      disabled={!mayEdit}
                      value={cellText(row[field])}
                      onChange={(event) => updateRow(index, { [field]: event.target.value })}
                    />
                  </td>
                ))}
                {draftSizes.map((size) => (
                  <td key={size}>
                    <input
                      aria-label={`${size} ${index + 1}`}
                      disabled={!mayEdit}
                      value={rowValue(row, chart.sizes, size)}
                      onChange={(event) => setCell(index, size, event.target.value)}
                    />
                  </td>
                ))}
                {mayEdit && (
                  <td>
                    <button
                      className="btn small ghost"
                      onClick={() =>
                        setDraft({ ...draft, poms: draft.poms.filter((_, i) => i !== index) })
                      }
                    >
                      Remove
                    </button>
                  </td>
                )}
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {mayEdit && (
        <button
          className="btn small ghost"
          onClick={() =>
            setDraft({
              ...draft,
              poms: [...draft.poms, { code: "", name: "", method: "", grade: "" }],
            })
          }
        >
          Add measurement row
        </button>
      )}
      <div className="field">
        <label>Production ratio per size</label>
        {draftSizes.length === 0 ? (
          <p className="hint">Set the size list first.</p>
        ) : (
          <div className="ratio-row">
            {draftSizes.map((size) => (
              <label key={size} className="ratio">
                {size}
                <NumberBox
                  min={0}
                  aria-label={`Ratio ${size}`}
                  disabled={!mayEdit}
                  value={draft.ratios[size] ?? ""}
                  onText={(typed) =>
                    setDraft({ ...draft, ratios: { ...draft.ratios, [size]: typed } })
                  }
                />
              </label>
            ))}
          </div>
        )}
      </div>
      {mayEdit && (
        <div className="actions">
          <button className="btn olive" disabled={busy} onClick={() => void save()}>
            Save as version {chart.version + 1}
          </button>
          <button className="btn ghost" disabled={busy} onClick={() => void toggleArchive()}>
            {chart.archived ? "Unarchive chart" : "Archive chart"}
          </button>
        </div>
      )}
      {access === "view" && (
        <p className="hint">
          Read-only for the {actingRole} — the CEO and the Project Manager keep this guide.
        </p>
      )}
    </div>
  );
}
