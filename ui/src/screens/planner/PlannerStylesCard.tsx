// The chosen season's styles, and a style created by hand.
import type { Style } from "../../api/replies";
import type { PlannerActions } from "./usePlannerActions";

interface Props {
  styles: Style[];
  actions: PlannerActions;
  busy: boolean;
}

export function PlannerStylesCard({ styles, actions, busy }: Props) {
  const { styleCode, setStyleCode, styleName, setStyleName, createStyle } = actions;
  return (
    <div className="card">
      <h3>Styles this season ({styles.length})</h3>
      {styles.length === 0 ? (
        <p className="hint">
          No styles yet. Create one manually below, or generate a design in AI Studio and send it to
          the Tech Pack Lab.
        </p>
      ) : (
        <div className="style-list">
          {styles.map((style) => (
            <div key={style.id} className="style-row">
              {style.code} — {style.name} <span className="hint">{style.status}</span>
            </div>
          ))}
        </div>
      )}
      <div className="row2">
        <div className="field">
          <label htmlFor="planner-style-code">Style code</label>
          <input
            id="planner-style-code"
            placeholder="e.g. LX-TEE-001"
            value={styleCode}
            onChange={(event) => setStyleCode(event.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="planner-style-name">Style name</label>
          <input
            id="planner-style-name"
            placeholder="e.g. Purple Neck Tee Shirt"
            value={styleName}
            onChange={(event) => setStyleName(event.target.value)}
          />
        </div>
      </div>
      <button
        className="btn olive"
        disabled={busy || styleCode.trim() === "" || styleName.trim() === ""}
        onClick={() => void createStyle()}
      >
        Create style
      </button>
    </div>
  );
}
