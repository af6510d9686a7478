// One special day and its post for the year shown: the idea and the words,
// written by hand and saved as a draft, the picture, the platform note, and
// the moves of the post. Every outside text (idea, post, engine error) is
// shown as text.
import * as socialApi from "../../api/social";
import { AttachedDesignPreview } from "../../shell/AttachedDesignPreview";
import type { SocialDay } from "../../api/social";
import type { SocialTabState } from "./tabState";
import { PostActions } from "./PostActions";
import {
  designLabel,
  draftBody,
  dueNotice,
  hasPost,
  hasUnsavedWords,
  isGenerating,
  statusTag,
  type EditorField,
  type PostEditor,
} from "./socialModel";

// The drafting buttons of the engine to come, shown switched off.
function PlannedButton({ label }: { label: string }) {
  return (
    <button
      className="btn small ghost"
      disabled
      title="Vodururu Zaze (LMR·L1) is planned — engine not available yet"
    >
      {label}
    </button>
  );
}

interface Props {
  tabState: SocialTabState;
  day: SocialDay;
  editor: PostEditor;
  onType: (field: EditorField, value: string) => void;
  // The draft with these words was saved: unless more was typed meanwhile,
  // the editor follows the stored post again.
  onSaved: (saved: PostEditor) => void;
}

export function DayCard({ tabState, day, editor, onType, onSaved }: Props) {
  const { actor, year, busy, act, reloadCalendar } = tabState;
  const post = day.post;
  const posted = post.status === "posted";
  const notice = dueNotice(post);
  const unsaved = hasUnsavedWords(editor, day);
  const send = (edit: socialApi.PostEdit) =>
    socialApi.setSocialPost(day.id, { year, ...edit }, actor);

  return (
    <div className="card day-card">
      <div className="day-head">
        <h3>{day.name}</h3>
        <span className="tag">{day.date_display}</span>
        <span className={`tag post-${post.status}`}>{statusTag(post)}</span>
        {day.custom && (
          <button
            className="btn small ghost day-remove"
            title="Remove this day"
            disabled={busy}
            onClick={() =>
              void act(
                () => socialApi.deleteSocialDay(day.id, actor),
                `${day.name} removed.`,
                reloadCalendar,
              )
            }
          >
            ✕
          </button>
        )}
      </div>
      {notice && <div className={notice.danger ? "error" : "hint day-notice"}>{notice.text}</div>}

      <div className="field">
        <label htmlFor={`idea-${day.id}`}>Idea</label>
        <textarea
          id={`idea-${day.id}`}
          rows={2}
          aria-label={`Idea for ${day.name}`}
          placeholder={post.idea_seed || "The angle for this day's post…"}
          readOnly={posted}
          value={editor.idea}
          onChange={(event) => onType("idea", event.target.value)}
        />
      </div>
      <div className="day-buttons">
        <PlannedButton label="✦ Generate idea (planned)" />
        <span className="hint">Planned — write your angle by hand today.</span>
      </div>

      <div className="field">
        <label htmlFor={`text-${day.id}`}>Post text</label>
        <textarea
          id={`text-${day.id}`}
          rows={3}
          aria-label={`Post text for ${day.name}`}
          placeholder="Draft the post copy here — Vodururu Zaze generation is planned, not available yet…"
          readOnly={posted}
          value={editor.text}
          onChange={(event) => onType("text", event.target.value)}
        />
      </div>
      <div className="day-buttons">
        <button
          className="btn small"
          disabled={busy || posted}
          onClick={() =>
            void act(
              () => send(draftBody(editor)),
              `Saved the ${day.name} post.`,
              async () => {
                await reloadCalendar();
                onSaved(editor);
              },
            )
          }
        >
          Save draft
        </button>
        <PlannedButton label="✦ Generate post text (planned)" />
        <PlannedButton label="↻ Rewrite (planned)" />
      </div>

      {isGenerating(post) && (
        <div className="hint">The Vodururu Zaze is on it — this card refreshes itself.</div>
      )}
      {post.gen_state === "failed" && post.gen_error && (
        <div className="card error-card gen-failed">
          <b>Generation failed.</b> <span className="outside-text">{post.gen_error.message}</span>
        </div>
      )}

      <AttachedDesignPreview image={post.image} />
      {!posted && (
        <div className="day-buttons">
          {tabState.designs.length > 0 && (
            <select
              aria-label={`Attach a finished Studio design to ${day.name}`}
              value=""
              disabled={busy}
              onChange={(event) => {
                const job = Number(event.target.value);
                if (event.target.value !== "")
                  void act(() => send({ image_job_id: job }), "", reloadCalendar);
              }}
            >
              <option value="">Attach a Studio design…</option>
              {tabState.designs.map((design) => (
                <option key={design.id} value={String(design.id)}>
                  {designLabel(design)}
                </option>
              ))}
            </select>
          )}
          {post.image_asset_id !== null && (
            <button
              className="btn small ghost"
              disabled={busy}
              onClick={() => void act(() => send({ clear_image: true }), "", reloadCalendar)}
            >
              Remove image
            </button>
          )}
        </div>
      )}

      <div className="field">
        <label htmlFor={`platform-${day.id}`}>
          Platform note <span className="hint">(your own note — not a connection)</span>
        </label>
        <input
          id={`platform-${day.id}`}
          aria-label={`Platform note for ${day.name}`}
          placeholder="e.g. brand FB page"
          readOnly={posted}
          value={editor.platform_label}
          onChange={(event) => onType("platform_label", event.target.value)}
        />
      </div>

      {hasPost(post) && (
        <PostActions
          tabState={tabState}
          day={day}
          post={post}
          editor={editor}
          unsaved={unsaved}
          onSched={(value) => onType("sched", value)}
        />
      )}
    </div>
  );
}
