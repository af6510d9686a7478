// The Swatch match tab: the swatches a match could start from and the history
// of match requests with what the Match Core answered. Requesting a match is
// shown switched off: its engine is not available yet.
import * as rndReviewApi from "../../api/rndReview";
import type { MatchRequest, Swatch } from "../../api/rndReview";
import { useState } from "react";
import { useHolds, useRead } from "../../shell/request";
import { useReportedError } from "../../shell/screenAction";
import type { RndTabState } from "./tabState";
import { InlineSelect } from "./inlineFields";
import {
  matchError,
  matchStateTag,
  requestLabel,
  resultName,
  scoreText,
  swatchChoiceLabel,
} from "./matchModel";

const PLANNED = "Match Core (LMR·M1) is planned — engine not available yet";

interface MatchLists {
  swatches: Swatch[];
  requests: MatchRequest[];
}

// Both lists together; either failing fails the read.
async function readMatchLists(): Promise<MatchLists> {
  const [swatches, requests] = await Promise.all([
    rndReviewApi.rndSwatches(),
    rndReviewApi.rndMatchRequests(),
  ]);
  return { swatches: swatches.swatches, requests: requests.match_requests };
}

export function SwatchMatchTab({ tabState }: { tabState: RndTabState }) {
  const read = useRead(readMatchLists, []);
  useReportedError(read.error, tabState.setError);
  // "Refresh" runs in the screen's action wrapper; its answer replaces the first read's.
  const [refreshed, setRefreshed] = useState<MatchLists | null>(null);
  const lists = refreshed ?? read.data ?? { swatches: [], requests: [] };
  const [chosen, setChosen] = useState("");
  useHolds(tabState, chosen);

  return (
    <div className="swatch-match">
      <div className="card">
        <h3>Swatch match — Match Core (LMR·M1)</h3>
        <p className="hint">
          Match Core (LMR·M1) is planned — its engine is not available yet, so requesting a match is
          disabled. Nothing here invents a ranking in the engine&apos;s place.
        </p>
        {lists.swatches.length === 0 ? (
          <p className="hint">
            No swatches yet. A match starts from a swatch image in the workspace, or from a
            colourway swatch on a tech pack — add one there and it appears here.
          </p>
        ) : (
          <div className="match-pick">
            <InlineSelect
              caption="Swatch"
              name="Swatch to match from"
              value={chosen}
              onChange={setChosen}
              choices={lists.swatches.map((swatch) => [
                String(swatch.asset.id),
                swatchChoiceLabel(swatch),
              ])}
            >
              <option value="">Choose a swatch…</option>
            </InlineSelect>
            <button className="btn small" disabled title={PLANNED}>
              Request a match (planned)
            </button>
            <button
              className="btn small ghost"
              disabled={tabState.busy}
              onClick={() => void tabState.act(readMatchLists, "", setRefreshed)}
            >
              Refresh
            </button>
          </div>
        )}
      </div>

      <div className="card match-history">
        <h3>Match history</h3>
        {lists.requests.length === 0 ? (
          <p className="hint">No match requests yet.</p>
        ) : (
          lists.requests.map((request) => <MatchRequestEntry key={request.id} request={request} />)
        )}
      </div>
    </div>
  );
}

function MatchRequestEntry({ request }: { request: MatchRequest }) {
  const tag = matchStateTag(request.gen_state);
  const error = request.gen_state === "failed" ? matchError(request.gen_error) : null;
  return (
    <div className="match-request" data-request={request.id}>
      <div className="match-request-head">
        <b>{requestLabel(request)}</b> <span className="tag">{tag}</span>{" "}
        <span className="tag">{request.created_at}</span>
      </div>
      {error && (
        <div className="match-error">
          <b>{error.code}</b> <span className="outside-text">{error.message}</span>
        </div>
      )}
      {request.gen_state === "done" &&
        request.results &&
        (request.results.length === 0 ? (
          <p className="hint">The Match Core returned no matches for this swatch.</p>
        ) : (
          <ol className="match-results">
            {request.results.map((result, at) => (
              <li key={at}>
                {resultName(result)}
                {scoreText(result.score)}
              </li>
            ))}
          </ol>
        ))}
      {(tag === "QUEUED" || tag === "RUNNING") && (
        <p className="hint">
          On the queue — the Match Core&apos;s answer appears here when the job settles.
        </p>
      )}
    </div>
  );
}
