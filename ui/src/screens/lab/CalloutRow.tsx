// One callout's row: its number, view, feature, construction op, position,
// note and the BOM lines it points at.
import type { PackView } from "../../api/replies";
import { typedPosition, type CalloutEntry } from "./calloutRows";
import { viewAssetId } from "./flatsModel";
import { text } from "./labModel";
import { ChoiceSelect } from "../../shell/fields";
import { NumberBox } from "../../shell/numberBox";

const CALLOUT_VIEWS = [
  ["front", "Front"],
  ["back", "Back"],
  ["detail", "Detail"],
] as const;

interface Props {
  row: CalloutEntry;
  index: number;
  doc: PackView;
  readOnly: boolean;
  selected: string | null;
  setSelected: (key: string | null) => void;
  patch: (index: number, change: Partial<CalloutEntry>) => void;
  onRemove: () => void;
}

export function CalloutRow({
  row,
  index,
  doc,
  readOnly,
  selected,
  setSelected,
  patch,
  onRemove,
}: Props) {
  return (
    <div
      className={`callout-row${row.key === selected ? " selected" : ""}`}
      onClick={() => setSelected(row.key)}
      data-testid="callout-row"
    >
      <label className="field">
        <span>No. (unique across views) *</span>
        <input
          value={row.callout_code}
          placeholder="1"
          disabled={readOnly}
          onChange={(e) => patch(index, { callout_code: e.target.value })}
        />
      </label>
      <label className="field">
        <span>View</span>
        <ChoiceSelect
          value={row.view}
          disabled={readOnly}
          onChange={(view) => patch(index, { view, asset_id: viewAssetId(doc, view) })}
          choices={CALLOUT_VIEWS}
        />
      </label>
      <label className="field">
        <span>Feature *</span>
        <input
          id={`callout-feature-${row.key}`}
          value={row.feature}
          disabled={readOnly}
          onChange={(e) => patch(index, { feature: e.target.value })}
        />
      </label>
      <label className="field">
        <span>Construction op</span>
        <ChoiceSelect
          value={row.construction_op_id}
          disabled={readOnly}
          onChange={(construction_op_id) => patch(index, { construction_op_id })}
          choices={(doc.construction ?? []).map((op) => [
            String(op.id),
            `${text(op.op_no)} · ${text(op.operation)}`,
          ])}
        >
          <option value="">—</option>
        </ChoiceSelect>
      </label>
      <div className="field">
        <span>Position x / y (%)</span>
        <div className="pair">
          {(["x", "y"] as const).map((axis) => (
            <NumberBox
              key={axis}
              step={0.1}
              min={0}
              max={100}
              aria-label={`Position ${axis} (%)`}
              value={row[`${axis}Text`]}
              disabled={readOnly}
              onText={(typed) =>
                patch(index, { [`${axis}Text`]: typed, [axis]: typedPosition(typed) })
              }
            />
          ))}
        </div>
      </div>
      <label className="field">
        <span>Note</span>
        <input
          value={row.note}
          disabled={readOnly}
          onChange={(e) => patch(index, { note: e.target.value })}
        />
      </label>
      <div className="field wide">
        <span>BOM lines this callout points at</span>
        {(doc.bom ?? []).length === 0 ? (
          <span className="hint">No BOM lines yet (Section 5).</span>
        ) : (
          <div className="checks">
            {(doc.bom ?? []).map((line) => (
              <label key={line.id}>
                <input
                  type="checkbox"
                  disabled={readOnly}
                  checked={row.bom_line_ids.includes(Number(line.id))}
                  onChange={(e) =>
                    patch(index, {
                      bom_line_ids: e.target.checked
                        ? [...row.bom_line_ids, Number(line.id)]
                        : row.bom_line_ids.filter((id) => id !== Number(line.id)),
                    })
                  }
                />
                {text(line.line_code)}
              </label>
            ))}
          </div>
        )}
      </div>
      {!readOnly && (
        <button
          type="button"
          className="btn ghost small"
          onClick={(e) => {
            e.stopPropagation();
            onRemove();
          }}
        >
          Remove
        </button>
      )}
    </div>
  );
}
