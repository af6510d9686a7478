// The row of moves under a day's post, by its status: a draft is approved, an
// approved post scheduled, a scheduled one recorded as posted; either of the
// last two can go back to draft. A posted post is the record and offers none.
import * as socialApi from "../../api/social";
import type { SocialDay, SocialPost } from "../../api/social";
import type { SocialTabState } from "./tabState";
import { rereadWhenStale } from "../../shell/request";
import { dateOf, postedLine, scheduledStatus, type PostEditor } from "./socialModel";

interface Props {
  tabState: SocialTabState;
  day: SocialDay;
  post: SocialPost;
  editor: PostEditor;
  unsaved: boolean;
  onSched: (value: string) => void;
}

export function PostActions({ tabState, day, post, editor, unsaved, onSched }: Props) {
  const { actor, year, busy, act, reloadCalendar } = tabState;
  const body = { year };
  const backToDraft = (
    <button
      className="btn small ghost"
      disabled={busy}
      onClick={() =>
        void act(
          () => socialApi.setSocialPost(day.id, { ...body, return_to_draft: true }, actor),
          `${day.name} post is a draft again.`,
          reloadCalendar,
        )
      }
    >
      Back to draft
    </button>
  );

  switch (post.status) {
    case "draft":
      return (
        <div className="post-actions">
          <button
            className="btn small olive"
            disabled={busy || unsaved}
            onClick={() =>
              void act(
                // The words on the card go with it; words that came in since
                // refuse it and show in their place.
                () =>
                  rereadWhenStale(
                    () =>
                      socialApi.approveSocialPost(day.id, { ...body, text: editor.text }, actor),
                    reloadCalendar,
                  ),
                `${day.name} post approved.`,
                reloadCalendar,
              )
            }
          >
            Approve
          </button>
          {unsaved && (
            <span className="hint">Save the draft first — Approve signs off the saved text.</span>
          )}
        </div>
      );
    case "approved":
      return (
        <div className="post-actions">
          <input
            type="date"
            aria-label={`Date you plan to post ${day.name}`}
            value={editor.sched}
            onChange={(event) => onSched(event.target.value)}
          />
          <button
            className="btn small olive"
            disabled={busy}
            onClick={() => {
              if (editor.sched === "") {
                tabState.setError("Pick the date you plan to post it first.");
                return;
              }
              void act(
                () =>
                  socialApi.scheduleSocialPost(
                    day.id,
                    { ...body, scheduled_for: editor.sched },
                    actor,
                  ),
                (reply) => scheduledStatus(reply.post.seven_day_warning, day.name, editor.sched),
                reloadCalendar,
              );
            }}
          >
            Schedule
          </button>
          {backToDraft}
        </div>
      );
    case "scheduled":
      return (
        <div className="post-actions">
          <span className="hint">
            Planned for {dateOf(post.scheduled_for)} — post it on the platform yourself, then record
            it:
          </span>
          <MarkPostedButton tabState={tabState} dayId={day.id} year={year} />
          {backToDraft}
        </div>
      );
    case "posted":
      return <div className="hint">{postedLine(post)}</div>;
    default:
      return (
        <div className="hint">
          Write the post text and save it as a draft — drafts wait in CEO Approvals.
        </div>
      );
  }
}

// "Mark as posted" for a day card and for a row of the due card, which sends
// the due post's own year.
export function MarkPostedButton({
  tabState,
  dayId,
  year,
}: {
  tabState: SocialTabState;
  dayId: number;
  year: number;
}) {
  return (
    <button
      className="btn small olive"
      disabled={tabState.busy}
      onClick={() =>
        void tabState.act(
          () =>
            rereadWhenStale(
              () => socialApi.markSocialPostPosted(dayId, { year }, tabState.actor),
              tabState.reloadCalendar,
            ),
          "Marked posted — recorded as posted by you, on the platform.",
          tabState.reloadCalendar,
        )
      }
    >
      Mark as posted
    </button>
  );
}
