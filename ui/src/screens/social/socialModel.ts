// The rules of the Social media screen as pure functions: the status tag, what
// a post editor shows, when a draft may be approved, the counts and lines the
// calendar shows, and the checks run before a request is sent.
import type { SocialCalendar, SocialDay, SocialPost } from "../../api/social";
import type { Job } from "../../api/replies";
import { outputOf } from "../../shell/designJobs";

const TAGS: Record<string, string> = {
  idea: "IDEA",
  draft: "DRAFT",
  approved: "APPROVED",
  scheduled: "SCHEDULED",
  posted: "POSTED",
};

export function statusTag(post: SocialPost | null | undefined): string {
  return (post && TAGS[post.status]) ?? "IDEA";
}

// The core shows a day without a post that year as a post view without an id.
export function hasPost(post: SocialPost | null | undefined): post is SocialPost {
  return post !== null && post !== undefined && post.id !== null;
}

export type EditorField = "idea" | "text" | "platform_label" | "sched";

// What the user is writing for one day's post. `sched` is the date they plan
// to post it (YYYY-MM-DD); `dirty` says they changed something since the
// editor last followed the stored post; `typed` names the fields typed into,
// the others go on showing the stored post (new words that came in show
// beside a date typed).
export interface PostEditor {
  idea: string;
  text: string;
  platform_label: string;
  sched: string;
  dirty: boolean;
  typed?: EditorField[];
}

// The editor of a post the user has not touched: the stored words, and the
// post's planned date, else the day's own date.
export function editorFromPost(day: SocialDay): PostEditor {
  const post = hasPost(day.post) ? day.post : null;
  return {
    idea: post?.idea ?? "",
    text: post?.text ?? "",
    platform_label: post?.platform_label ?? "",
    sched: (post?.scheduled_for ?? day.date ?? "").slice(0, 10),
    dirty: false,
  };
}

// Edits are kept per year and day: a day's post of one year is not another's.
export const editorKey = (year: number, dayId: number) => `${year}:${dayId}`;

// What a day's card shows: the fields the user typed, else the stored post.
export function shownEditor(
  edits: Readonly<Record<string, PostEditor>>,
  year: number,
  day: SocialDay,
): PostEditor {
  const stored = editorFromPost(day);
  const edit = edits[editorKey(year, day.id)];
  if (!edit) return stored;
  const shown: PostEditor = { ...stored, dirty: edit.dirty, typed: edit.typed };
  for (const field of edit.typed ?? []) shown[field] = edit[field];
  return shown;
}

// The editor after the user typed into one of its fields.
export function typed(editor: PostEditor, field: EditorField, value: string): PostEditor {
  const fields = editor.typed ?? [];
  return {
    ...editor,
    [field]: value,
    dirty: true,
    typed: fields.includes(field) ? fields : [...fields, field],
  };
}

// The editor's words differ from what the core holds: Approve would sign off
// the stored words, not the ones on the card.
export function hasUnsavedWords(editor: PostEditor, day: SocialDay): boolean {
  return editor.dirty && !sameWords(editor, editorFromPost(day));
}

// The idea, the text and the platform note, the words a save sends.
const WORDS: EditorField[] = ["idea", "text", "platform_label"];

export function sameWords(a: PostEditor, b: PostEditor): boolean {
  return a.idea === b.idea && a.text === b.text && a.platform_label === b.platform_label;
}

// The edits once a card's words were saved: the card follows the stored post
// again, unless more was typed while the save was on its way.
export function afterSave(
  edits: Readonly<Record<string, PostEditor>>,
  key: string,
  saved: PostEditor,
): Record<string, PostEditor> {
  const now = edits[key];
  const typedSince = (field: EditorField) =>
    (now?.typed ?? []).includes(field) && now?.[field] !== saved[field];
  if (now && WORDS.some(typedSince)) return { ...edits };
  return Object.fromEntries(Object.entries(edits).filter(([at]) => at !== key));
}

// The body of "Save draft": the three texts, an empty platform note as none.
export function draftBody(editor: PostEditor) {
  return {
    idea: editor.idea,
    text: editor.text,
    platform_label: editor.platform_label === "" ? null : editor.platform_label,
  };
}

const UNDER_WAY = new Set(["queued", "running"]);

export function isGenerating(post: SocialPost | null | undefined): boolean {
  return post?.gen_state !== null && post?.gen_state !== undefined && UNDER_WAY.has(post.gen_state);
}

// Some post of the calendar waits for the engine: the screen keeps re-reading.
export function generationUnderWay(calendar: SocialCalendar | undefined): boolean {
  return calendar?.days.some((day) => isGenerating(day.post)) ?? false;
}

// "{secured} / {days} days secured": scheduled and posted posts count.
export function securedLine(calendar: SocialCalendar): string {
  const secured = calendar.days.filter(
    (day) => day.post?.status === "scheduled" || day.post?.status === "posted",
  ).length;
  return `${secured} / ${calendar.days.length} days secured`;
}

export const dateOf = (text: string | null | undefined) => (text ?? "").slice(0, 10);

// The warning under a day's heading, and whether it is drawn in the danger colour.
export function dueNotice(post: SocialPost): { text: string; danger: boolean } | null {
  if (post.due === "overdue") {
    return {
      text: `Overdue — scheduled for ${dateOf(post.scheduled_for)} and not yet marked posted.`,
      danger: true,
    };
  }
  if (post.due === "due_today") {
    return {
      text: "Due today — post it on the platform, then mark it posted below.",
      danger: false,
    };
  }
  if (post.seven_day_warning && post.status !== "posted") {
    return {
      text: "⚠ Inside the 7-day house rule — the plan was to have this scheduled at least 7 days before the day. It still counts; a late post is better than none.",
      danger: false,
    };
  }
  return null;
}

export function designLabel(job: Job): string {
  const output = outputOf(job);
  return output ? `Design #${job.id} — ${output}` : `Design #${job.id}`;
}

// The refusal of a form before anything is sent, or null when it may go.
export function newDayProblem(name: string, date: string): string | null {
  if (name.trim() === "") return "Name the special day first.";
  if (date === "") return "Pick the day's date first.";
  return null;
}

// The year a new day's date falls in, when it is not the shown one.
export function otherYear(date: string, shown: number): number | null {
  if (!/^\d{4}/.test(date)) return null;
  const year = Number(date.slice(0, 4));
  return year !== shown ? year : null;
}

export function scheduledStatus(sevenDayWarning: boolean, dayName: string, sched: string): string {
  return sevenDayWarning
    ? `Scheduled — note: this is inside the 7-day house rule for ${dayName}.`
    : `Scheduled for ${sched}. The app will remind you on the day.`;
}

export function postedLine(post: SocialPost): string {
  const on = post.posted_at ? ` on ${dateOf(post.posted_at)}` : "";
  return `Marked posted${on} — this is the record of what went out, so it no longer changes here.`;
}
