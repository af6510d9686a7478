// The Season review tab: what each style of the picked season received, sold
// and earned, read afresh from the stock and sales records, with the call for
// next season per style and the figures per category.
import * as rndReviewApi from "../../api/rndReview";
import { useState } from "react";
import { TableHead } from "../../shell/fields";
import { formatMoney } from "../../api/money";
import { useHolds, useRead } from "../../shell/request";
import { useReportedError } from "../../shell/screenAction";
import type { RndTabState } from "./tabState";
import { returnedCount, savedEditor, type DecisionEditor } from "./reviewModel";
import { InlineSelect } from "./inlineFields";
import { StyleReviewCard } from "./StyleReviewCard";

export function SeasonReviewTab({ tabState }: { tabState: RndTabState }) {
  const { seasonId } = tabState;
  // With no season picked nothing is asked: the tab waits on "Loading".
  const read = useRead(
    async () => (seasonId === null ? null : (await rndReviewApi.rndReview(seasonId)).review),
    [seasonId],
  );
  useReportedError(read.error, tabState.setError);
  const review = read.data ?? null;
  const [editors, setEditors] = useState<Record<number, DecisionEditor>>({});
  useHolds(tabState, editors);

  const editorFor = (styleId: number): ((editor: DecisionEditor | null) => void) => {
    return (editor) =>
      setEditors((now) => {
        const next = { ...now };
        if (editor === null) delete next[styleId];
        else next[styleId] = editor;
        return next;
      });
  };

  return (
    <div className="season-review">
      <div className="card">
        <h3>Season review</h3>
        <p className="hint">
          What sold, at what price, how fast — read from the stock and sales records Orders &amp;
          Sales keeps. The figures are the records themselves, not a second copy: the review writes
          nothing anywhere. Beside each style, record the call for next season — carry over, drop or
          rework — and carrying a style creates it (or links it, never a duplicate) in the target
          season.
        </p>
        <div className="review-pick">
          <InlineSelect
            caption="Season"
            name="Season under review"
            value={seasonId === null ? "" : String(seasonId)}
            onChange={(id) => tabState.pickSeason(id === "" ? null : Number(id))}
            choices={tabState.seasons.map((season) => [String(season.id), season.name])}
          >
            {seasonId === null && <option value="">—</option>}
          </InlineSelect>
          <button
            className="btn small ghost"
            disabled={tabState.busy}
            onClick={() => void read.reload()}
          >
            Refresh
          </button>
          {review && (
            <span className="tag">
              {review.decision_progress.decided} of {review.decision_progress.styles_in_scope}{" "}
              styles decided
            </span>
          )}
        </div>
      </div>

      {review === null ? (
        <div className="card">Loading the review…</div>
      ) : review.styles.length === 0 ? (
        <div className="card hint">
          Nothing received or sold in this season yet — the review fills in as production completes
          and orders deliver.
        </div>
      ) : (
        <>
          <div className="card review-totals" aria-label={`${review.season.name} — totals`}>
            <h3>{review.season.name} — totals</h3>
            <p>
              Received <b>{review.totals.received}</b> · Sold <b>{review.totals.sold}</b> · On hand{" "}
              <b>{review.totals.on_hand}</b> · Revenue{" "}
              <b>{formatMoney(review.totals.revenue_minor, "BDT")}</b>{" "}
              <span className="hint">(delivered, net of refunds)</span>
            </p>
          </div>

          {review.styles.map((style) => (
            <StyleReviewCard
              key={style.style_id}
              tabState={tabState}
              style={style}
              seasonId={review.season.id}
              editor={editors[style.style_id] ?? savedEditor(style.decision)}
              edit={editorFor(style.style_id)}
              reload={read.reload}
            />
          ))}

          <div className="card" aria-label="By category">
            <h3>By category</h3>
            <div className="wide-table">
              <table className="lab-table review-categories">
                <TableHead
                  titles={["Category", "Received", "Sold", "Returned", "On hand", "Revenue"]}
                />
                <tbody>
                  {review.categories.map((category) => (
                    <tr key={category.category_id ?? "none"}>
                      <td>{category.category_name}</td>
                      <td>{category.received}</td>
                      <td>{category.sold}</td>
                      <td>{returnedCount(category)}</td>
                      <td>{category.on_hand}</td>
                      <td>{formatMoney(category.revenue_minor, "BDT")}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            <p className="hint">
              Speed is counted from the stock records — days from first receipt until 70% of what
              arrived had sold. &quot;Planned&quot; is the sell-through the approved cost sheet was
              priced on; this screen only shows it — changing an assumption is a Costing action,
              taken there by a person who has seen this review.
            </p>
          </div>
        </>
      )}
    </div>
  );
}
