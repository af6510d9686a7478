// The draft posts with words, each approved or sent back to draft with an
// optional note for whoever drafted it.
import { useState } from "react";
import * as approvalsApi from "../../api/approvals";
import type { Decision, InboxPost } from "../../api/approvals";
import { postApproved, postRejected, postRejection } from "./approvalsModel";
import type { InboxTabState } from "./tabState";
import { DecisionButtons, InboxItem, type Tag } from "./InboxItem";
import { useHolds } from "../../shell/request";

function postTags(post: InboxPost): Tag[] {
  const tags: Tag[] = [[post.date_display], [post.year]];
  if (post.seven_day_warning) tags.push(["⚠ inside the 7-day house rule", "warn"]);
  if (post.platform_label) tags.push([post.platform_label]);
  return tags;
}

export function SocialPostsCard({
  posts,
  tabState,
}: {
  posts: InboxPost[];
  tabState: InboxTabState;
}) {
  // Each note belongs to its post and outlives the decisions: a post sent
  // back stays listed with the note that went with it. Only a rejection sends it.
  const [notes, setNotes] = useState<Record<number, string>>({});
  useHolds(tabState, notes);
  const decide = (post: InboxPost, decision: Decision) =>
    tabState.decide(
      () =>
        approvalsApi.decideSocialApproval(
          post.post_id,
          // An approval names the words shown.
          decision === "approve"
            ? { decision, text: post.text }
            : postRejection(notes[post.post_id]),
          tabState.actor,
        ),
      decision === "approve" ? postApproved(post) : postRejected(post),
    );
  return (
    <div className="card approvals-card">
      <h3>Social posts awaiting approval</h3>
      {posts.length === 0 && (
        <div className="hint">Nothing waiting. Drafts with words land here from Social Media.</div>
      )}
      {posts.map((post) => (
        <InboxItem
          key={post.post_id}
          testId="inbox-post"
          name={post.day_name}
          tags={postTags(post)}
        >
          {post.idea && (
            <p className="approval-text">
              <b>Idea:</b> {post.idea}
            </p>
          )}
          <p className="approval-text">{post.text}</p>
          <DecisionButtons
            busy={tabState.busy}
            onDecide={(decision) => decide(post, decision)}
            between={
              <input
                className="approval-note"
                aria-label={`Reject note for ${post.day_name}`}
                placeholder="Note for the drafter (optional)"
                value={notes[post.post_id] ?? ""}
                onChange={(event) => setNotes({ ...notes, [post.post_id]: event.target.value })}
              />
            }
          />
        </InboxItem>
      ))}
    </div>
  );
}
