// The approvals inbox: the marketing copies and social posts that wait for
// the CEO or a Project Manager, the posts that have fallen due, the counts of
// the families decided in their own screens, and the decisions taken here.
import { get, postAs, seg, type Actor, type Id } from "./client";
import type { CopyReply } from "./marketing";
import type { DueSocialPost, SocialPostReply } from "./social";

// A draft copy with words in it, not yet posted.
export interface InboxCopy {
  copy_id: number;
  campaign_id: number;
  campaign_name: string;
  text: string;
  created_at: string;
  updated_at: string;
  channel_key: string;
  channel_name: string;
  style_name: string;
  style_code: string;
}

// A draft post with words in it.
export interface InboxPost {
  post_id: number;
  day_id: number;
  day_key: string;
  day_name: string;
  year: number;
  date: string | null;
  date_display: string;
  idea: string | null;
  text: string;
  platform_label: string | null;
  seven_day_warning: boolean;
  created_at: string;
  updated_at: string;
}

// What a due post's line reads: its day, its date to go out, and whether
// that date is today ("due_today") or past ("overdue").
export interface DuePost {
  day_name: string;
  scheduled_for: string;
  due: string;
}

// A scheduled post whose date is today or past: the post's whole view, with
// its day's key and name, and its date and due word always set.
export type InboxDuePost = DueSocialPost & DuePost;

// A family whose approvals live in another screen: its count and that screen.
export interface ApprovalFamily {
  key: string;
  label: string;
  count: number;
  screen: string;
}

// The core sends every list; the screen reads an absent one as empty.
export interface ApprovalsInbox {
  marketing_copies?: InboxCopy[];
  social_posts?: InboxPost[];
  due_social_posts?: InboxDuePost[];
  families?: ApprovalFamily[];
}

export type Decision = "approve" | "reject";

export const approvalsPending = () => get<ApprovalsInbox>("/approvals/pending");

// The decided copy's view and the decided post's view come back; the inbox
// reads neither, it reads itself again. An approval names the words it was
// shown (`text`): new words since refuse it (409). A due post is recorded as
// posted through the social calendar's own route.
export type DecisionBody =
  { decision: "approve"; text: string } | { decision: "reject"; note?: string };

export const decideMarketingApproval = (copyId: Id, body: DecisionBody, actor: Actor) =>
  postAs<CopyReply>(actor, `/approvals/marketing/${seg(copyId)}`, body);
export const decideSocialApproval = (postId: Id, body: DecisionBody, actor: Actor) =>
  postAs<SocialPostReply>(actor, `/approvals/social/${seg(postId)}`, body);
