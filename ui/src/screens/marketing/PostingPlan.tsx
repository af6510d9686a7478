// What is approved and waiting to go out, and what went out.
import type { CampaignView } from "../../api/marketing";
import { postedEntry, readyEntry } from "./marketingModel";

export function PostingPlan({ plan }: { plan: CampaignView["posting_plan"] }) {
  return (
    <div className="card posting-plan">
      <h3>Posting plan</h3>
      <p className="hint">
        Mark as posted records that you posted the copy on its channel yourself. Orvanta prepares
        and approves; posting happens on the channel, by you.
      </p>
      <b>Ready to go out</b>
      {plan.approved_not_posted.length === 0 ? (
        <p className="hint">Nothing approved and waiting.</p>
      ) : (
        <ul className="plan-ready">
          {plan.approved_not_posted.map((copy) => (
            <li key={copy.channel_key}>{readyEntry(copy)}</li>
          ))}
        </ul>
      )}
      <b>Posted</b>
      {plan.posted.length === 0 ? (
        <p className="hint">Nothing marked posted yet.</p>
      ) : (
        <ul className="plan-posted">
          {plan.posted.map((copy) => (
            <li key={copy.channel_key}>{postedEntry(copy)}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
