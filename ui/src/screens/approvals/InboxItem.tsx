// One entry of the inbox under its divider: the bold name and its tags, what
// is to be decided, and the two decisions, "Approve" and "Reject — back to
// draft", both off while the screen is busy.
import type { ReactNode } from "react";
import type { Decision } from "../../api/approvals";

// A tag's text, and its look when it is not the plain one.
export type Tag = readonly [text: string | number, look?: "warn"];

export function InboxItem({
  testId,
  name,
  tags,
  children,
}: {
  testId: string;
  name: string;
  tags: Tag[];
  children: ReactNode;
}) {
  return (
    <div className="approval-item" data-testid={testId}>
      <div className="approval-head">
        <b>{name}</b>
        {tags.map(([text, look]) => (
          <span key={`${look ?? ""}${text}`} className={look ? `tag ${look}` : "tag"}>
            {text}
          </span>
        ))}
      </div>
      {children}
    </div>
  );
}

// `between` sits between the two buttons (a post's note for its drafter).
export function DecisionButtons({
  busy,
  onDecide,
  between,
}: {
  busy: boolean;
  onDecide: (decision: Decision) => void;
  between?: ReactNode;
}) {
  return (
    <div className="approval-actions">
      <button className="btn small olive" disabled={busy} onClick={() => onDecide("approve")}>
        Approve
      </button>
      {between}
      <button className="btn small ghost" disabled={busy} onClick={() => onDecide("reject")}>
        Reject — back to draft
      </button>
    </div>
  );
}
