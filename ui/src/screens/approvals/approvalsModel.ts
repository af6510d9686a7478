// The inbox's words and bodies, apart from React: the line of a due post, the
// status line of each decision, and what a rejection of a post sends.
import type { DuePost, InboxCopy, InboxPost } from "../../api/approvals";

// What follows the day's name on a due post's line.
export function dueLine(entry: Pick<DuePost, "scheduled_for" | "due">): string {
  const when = entry.due === "overdue" ? "overdue" : "due today";
  return ` — scheduled for ${entry.scheduled_for.slice(0, 10)} — ${when}. Post it on the platform, then record it here.`;
}

// A post's rejection carries the note typed for it, trimmed, unless it is blank.
export function postRejection(note: string | undefined): { decision: "reject"; note?: string } {
  const trimmed = (note ?? "").trim();
  return trimmed === "" ? { decision: "reject" } : { decision: "reject", note: trimmed };
}

type CopyNames = Pick<InboxCopy, "channel_name" | "style_name">;

export const copyApproved = (copy: CopyNames) =>
  `Approved the ${copy.channel_name} copy for ${copy.style_name}.`;
export const copyRejected = (copy: CopyNames) =>
  `Sent the ${copy.channel_name} copy for ${copy.style_name} back to draft.`;

type PostNames = Pick<InboxPost, "day_name">;

export const postApproved = (post: PostNames) => `Approved the ${post.day_name} post.`;
export const postRejected = (post: PostNames) => `Sent the ${post.day_name} post back to draft.`;
export const postMarkedPosted = (post: PostNames) => `Marked the ${post.day_name} post as posted.`;
