// What awaits the owner: social posts that are due, among the pending approvals.
import { get } from "./client";

export interface DuePost {
  day_name: string;
  scheduled_for: string;
  due: string;
}

export const approvalsPending = () => get<{ due_social_posts?: DuePost[] }>("/approvals/pending");
