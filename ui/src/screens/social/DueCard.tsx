// The posts whose planned date has come: today's and the overdue ones, of any
// year, each to be posted on the platform by the user and then recorded here.
import type { DueSocialPost } from "../../api/social";
import type { SocialTabState } from "./tabState";
import { MarkPostedButton } from "./PostActions";
import { dateOf } from "./socialModel";

export function DueCard({ tabState, due }: { tabState: SocialTabState; due: DueSocialPost[] }) {
  if (due.length === 0) return null;
  return (
    <section className="card due-card" aria-label="Due — post it">
      <h3>Due — post it</h3>
      {due.map((post) => (
        <div key={post.id} className="due-row">
          <span>
            <b>{post.day_name}</b> — scheduled for {dateOf(post.scheduled_for)}
            {post.due === "overdue" ? " — overdue" : " — due today"}. Post it on the platform, then
            record it here.
          </span>
          <MarkPostedButton tabState={tabState} dayId={post.day_id} year={post.year} />
        </div>
      ))}
    </section>
  );
}
