// The draft marketing copies with words, each approved or sent back to draft.
import * as approvalsApi from "../../api/approvals";
import type { Decision, InboxCopy } from "../../api/approvals";
import { copyApproved, copyRejected } from "./approvalsModel";
import type { InboxTabState } from "./tabState";
import { DecisionButtons, InboxItem } from "./InboxItem";

export function MarketingCopiesCard({
  copies,
  tabState,
}: {
  copies: InboxCopy[];
  tabState: InboxTabState;
}) {
  const decide = (copy: InboxCopy, decision: Decision) =>
    tabState.decide(
      () =>
        approvalsApi.decideMarketingApproval(
          copy.copy_id,
          // An approval names the words shown.
          decision === "approve" ? { decision, text: copy.text } : { decision },
          tabState.actor,
        ),
      decision === "approve" ? copyApproved(copy) : copyRejected(copy),
    );
  return (
    <div className="card approvals-card">
      <h3>Marketing copies awaiting approval</h3>
      {copies.length === 0 && (
        <div className="hint">Nothing waiting. Drafted copies land here from Marketing.</div>
      )}
      {copies.map((copy) => (
        <InboxItem
          key={copy.copy_id}
          testId="inbox-copy"
          name={copy.style_name}
          tags={[[copy.channel_name], [copy.campaign_name]]}
        >
          <p className="approval-text">{copy.text}</p>
          <DecisionButtons busy={tabState.busy} onDecide={(decision) => decide(copy, decision)} />
        </InboxItem>
      ))}
    </div>
  );
}
