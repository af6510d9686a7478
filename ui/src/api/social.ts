// The social calendar: one year of special days, each with its post for that
// year, the posts due to go out, and the moves of a post from idea to posted.
// A post is addressed by its day's id and the year in the body.
import { buildQuery, delAs, get, postAs, putAs, seg, type Actor, type Id } from "./client";

export interface SocialPostImage {
  id: number;
  kind: string;
  path: string;
  original_name: string | null;
}

export interface SocialGenError {
  code: string;
  message: string;
}

// A day's post in one year; `id` is null while the day has no post that year.
export interface SocialPost {
  id: number | null;
  day_id: number;
  year: number;
  idea: string | null;
  idea_seed: string;
  text: string;
  image_asset_id: number | null;
  image: SocialPostImage | null;
  gen_job_id: number | null;
  gen_state: string | null;
  gen_error: SocialGenError | null;
  status: string;
  scheduled_for: string | null;
  platform_label: string | null;
  seven_day_warning: boolean;
  due: string | null;
  approved_by_user_id: number | null;
  approved_at: string | null;
  posted_at: string | null;
  posted_by_user_id: number | null;
  created_at: string | null;
  updated_at: string | null;
}

export interface SocialDay {
  id: number;
  key: string;
  name: string;
  month: number | null;
  day: number | null;
  date_note: string | null;
  idea_seed: string;
  custom: boolean;
  custom_date: string | null;
  prompt: string | null;
  date: string | null;
  date_display: string;
  sort_key: number;
  post: SocialPost;
}

export interface DueSocialPost extends SocialPost {
  day_key: string;
  day_name: string;
}

export interface SocialCalendar {
  days: SocialDay[];
  due_posts: DueSocialPost[];
  today: string;
  year: number;
}

export interface SocialPostReply {
  post: SocialPost;
}

export interface SocialDayReply {
  day: SocialDay;
}

export interface DeletedReply {
  deleted: number;
}

// Every change names the year of the post it moves.
export type PostBody<T extends object = object> = T & { year: number };

export interface PostEdit {
  idea?: string;
  text?: string;
  platform_label?: string | null;
  image_job_id?: number;
  clear_image?: true;
  return_to_draft?: true;
}

export interface NewSocialDay {
  name: string;
  date: string;
  prompt?: string;
}

const postPath = (dayId: Id) => `/social/posts/${seg(dayId)}`;

export const socialDays = (year: number) =>
  get<SocialCalendar>(`/social/days${buildQuery({ year })}`);
export const createSocialDay = (body: NewSocialDay, actor: Actor) =>
  postAs<SocialDayReply>(actor, "/social/days", body);
export const deleteSocialDay = (dayId: Id, actor: Actor) =>
  delAs<DeletedReply>(actor, `/social/days/${seg(dayId)}`);
export const setSocialPost = (dayId: Id, body: PostBody<PostEdit>, actor: Actor) =>
  putAs<SocialPostReply>(actor, postPath(dayId), body);
// An approval names the words it was shown: new words since refuse it (409).
export const approveSocialPost = (dayId: Id, body: PostBody<{ text: string }>, actor: Actor) =>
  postAs<SocialPostReply>(actor, `${postPath(dayId)}/approve`, body);
export const scheduleSocialPost = (
  dayId: Id,
  body: PostBody<{ scheduled_for: string }>,
  actor: Actor,
) => postAs<SocialPostReply>(actor, `${postPath(dayId)}/schedule`, body);
export const markSocialPostPosted = (dayId: Id, body: PostBody, actor: Actor) =>
  postAs<SocialPostReply>(actor, `${postPath(dayId)}/mark-posted`, body);
