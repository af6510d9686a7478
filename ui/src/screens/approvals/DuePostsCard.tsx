// The posts whose day has come: post them on the platform, then record it.
import type { InboxDuePost } from "../../api/approvals";
import * as socialApi from "../../api/social";
import { dueLine, postMarkedPosted } from "./approvalsModel";
import type { InboxTabState } from "./tabState";

export function DuePostsCard({
  due,
  tabState,
  go,
}: {
  due: InboxDuePost[];
  tabState: InboxTabState;
  go: (id: string) => void;
}) {
  if (due.length === 0) return null;
  return (
    <div className="card due-card" data-testid="due-posts">
      <div className="figure-label">Today &amp; near-due — post it</div>
      {due.map((entry) => (
        <div key={entry.id} className="approval-item" data-testid="due-post">
          <p>
            <b>{entry.day_name}</b>
            {dueLine(entry)}
          </p>
          <div className="approval-actions">
            <button
              className="btn small olive"
              disabled={tabState.busy}
              onClick={() =>
                tabState.decide(
                  () =>
                    socialApi.markSocialPostPosted(
                      entry.day_id,
                      { year: entry.year },
                      tabState.actor,
                    ),
                  postMarkedPosted(entry),
                )
              }
            >
              Mark as posted
            </button>
            <button className="btn small ghost" onClick={() => go("social-media")}>
              Open in Social Media
            </button>
          </div>
        </div>
      ))}
    </div>
  );
}
