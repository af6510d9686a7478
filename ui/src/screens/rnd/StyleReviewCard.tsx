// One style of the season review: its figures in a one-row table and the call
// for next season, with the carry into the target season once it is saved.
import * as rndReviewApi from "../../api/rndReview";
import type { DecisionWord, RndDecision, StyleReview } from "../../api/rndReview";
import { TableHead } from "../../shell/fields";
import { formatMoney } from "../../api/money";
import { sellThroughText } from "../../shell/stockText";
import type { RndTabState } from "./tabState";
import { InlineSelect } from "./inlineFields";
import { TextBox } from "./TextBox";
import {
  DASH,
  DECISION_CHOICES,
  carries,
  carryStatus,
  daysText,
  decisionBody,
  decisionTag,
  plannedText,
  returnedCount,
  targetChoices,
  type DecisionEditor,
} from "./reviewModel";

const FIGURE_TITLES = [
  "Price",
  "Received",
  "Sold",
  "Returned",
  "On hand",
  "Sell-through",
  "Revenue",
  "Days to 70% sold",
  "Planned",
];

interface Props {
  tabState: RndTabState;
  style: StyleReview;
  // The season under review: the decision is recorded against it and the
  // target list leaves it out.
  seasonId: number;
  editor: DecisionEditor;
  edit: (editor: DecisionEditor | null) => void;
  reload: () => Promise<unknown>;
}

export function StyleReviewCard({ tabState, style, seasonId, editor, edit, reload }: Props) {
  const saved = style.decision;
  const code = style.style_code;

  const save = () => {
    const built = decisionBody(style, seasonId, editor);
    if (!built.ok) {
      tabState.setError(built.error);
      return;
    }
    void tabState.act(
      () => rndReviewApi.upsertRndDecision(built.body, tabState.actor),
      `Decision saved for ${code}.`,
      async () => {
        edit(null);
        await reload();
      },
    );
  };

  const carry = (decision: RndDecision) => {
    const target = decision.target_season?.name;
    void tabState.act(
      () => rndReviewApi.carryRndDecision(decision.id, tabState.actor),
      (reply) => carryStatus(code, reply, target),
      reload,
    );
  };

  return (
    <div className="card style-review" data-style={code}>
      <div className="style-review-head">
        <h3>
          {code} — {style.style_name}
        </h3>
        <span className="tag">{style.category_name}</span>
        {saved && <span className="tag ok decision-tag">{decisionTag(saved)}</span>}
      </div>

      <div className="wide-table">
        <table className="lab-table style-figures">
          <TableHead titles={FIGURE_TITLES} />
          <tbody>
            <tr>
              <td className="money">
                {style.price_minor === null ? DASH : formatMoney(style.price_minor, "BDT")}
              </td>
              <td>{style.received}</td>
              <td>{style.sold}</td>
              <td>
                {returnedCount(style)}{" "}
                <span className="hint">
                  ({style.returned_resellable} resellable, {style.returned_damaged} damaged)
                </span>
              </td>
              <td>{style.on_hand}</td>
              <td>{sellThroughText(style)}</td>
              <td className="money">{formatMoney(style.revenue_minor, "BDT")}</td>
              <td>{daysText(style.days_to_70pct)}</td>
              <td>{plannedText(style.planned_sell_through_bps)}</td>
            </tr>
          </tbody>
        </table>
      </div>

      <div className="decision-row">
        <InlineSelect
          name={`Decision for ${code}`}
          value={editor.decision}
          onChange={(decision) => edit({ ...editor, decision: decision as DecisionWord })}
          choices={DECISION_CHOICES}
        />
        {carries(editor.decision) && (
          <InlineSelect
            name="Target season"
            value={editor.target}
            onChange={(target) => edit({ ...editor, target })}
            choices={targetChoices(tabState.seasons, seasonId)}
          >
            <option value="">Pick the target season</option>
          </InlineSelect>
        )}
        <TextBox
          label="Decision note"
          placeholder="Why — the note behind the call"
          value={editor.note}
          onChange={(note) => edit({ ...editor, note })}
        />
        <button className="btn small" disabled={tabState.busy} onClick={save}>
          Save decision
        </button>
        {saved &&
          carries(saved.decision) &&
          (saved.carried_style ? (
            <span className="hint">
              Carried — {saved.carried_style.code} sits in{" "}
              {saved.target_season?.name ?? "the target season"}.
            </span>
          ) : (
            <button
              className="btn small olive"
              disabled={tabState.busy}
              onClick={() => carry(saved)}
            >
              {saved.target_season
                ? `Carry into ${saved.target_season.name}`
                : "Carry into target season"}
            </button>
          ))}
      </div>

      {saved?.decided_by && (
        <p className="hint decided-by">
          Decided by {saved.decided_by}
          {saved.note ? ` — ${saved.note}` : ""}
        </p>
      )}
    </div>
  );
}
