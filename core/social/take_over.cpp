/*
 * Brings a post up to date with the generation job it links. The job's outcome picks the branch:
 * words or a vanished job change the post and clear its link, while a failed, empty or unfinished
 * job leaves the post alone and only fills the returned state. Changes go into the record in
 * memory first and then, if the write lock is free, into the row with the same values. A row that
 * could not be written still has its link, so the next call repeats the work.
 */
#include "social/take_over.hpp"

#include "ai/jobs.hpp"
#include "ai/text_job_outcome.hpp"
#include "base/core_error.hpp"
#include "db/without_waiting.hpp"

namespace loomaris::social {

namespace {

const char* const kNoWords =
    "the Vodururu Zaze (LMR·L1) finished without returning any text — the post is unchanged";

// The change time the post takes with the take-over, from the database's clock.
void stamp_change(db::Connection& db, SocialPost& post) {
  // The time is kept in the record so that the row gets the very value shown; clear_link and the
  // updates below read it from there, so this must run before them.
  post.updated_at = db.query_opt_text("SELECT datetime('now')").value_or(post.updated_at);
}

void clear_link(db::Connection& db, const SocialPost& post) {
  db.execute("UPDATE social_posts SET gen_job_id = NULL, updated_at = ?1 WHERE id = ?2",
             post.updated_at, post.id);
}

// The words go into `post` as shown; its row takes them when the write lock
// is free now (a read never waits for it), else a later showing keeps them.
void take_words(db::Connection& db, SocialPost& post, const ai::TextJobOutcome& outcome) {
  post.gen_job_id.reset();
  stamp_change(db, post);
  if (post.status == kPostPosted) {
    db::keep_if_free(db, [&] { clear_link(db, post); });
    return;
  }
  const Json& payload = outcome.payload;
  // The type checks come before the comparison: a payload that is no object, or a purpose that is
  // missing or no string, counts as post text.
  const bool idea = payload.is_object() && payload.contains("purpose") &&
                    payload["purpose"].is_string() && payload["purpose"] == "idea";
  if (idea) {
    post.idea = outcome.words;
    db::keep_if_free(db, [&] {
      db.execute(
          "UPDATE social_posts SET idea = ?1, gen_job_id = NULL, updated_at = ?2 WHERE id = ?3",
          outcome.words, post.updated_at, post.id);
    });
    return;
  }
  // New text voids the approval given to the old one, so status, approver, approval time and date
  // to go out fall back together. The update below must set the same fields, or the post shown
  // would differ from its row.
  post.text = outcome.words;
  post.status = std::string(kPostDraft);
  post.approved_by_user_id.reset();
  post.approved_at.reset();
  post.scheduled_for.reset();
  db::keep_if_free(db, [&] {
    db.execute(
        "UPDATE social_posts SET text = ?1, status = 'draft', approved_by_user_id = NULL, "
        "approved_at = NULL, scheduled_for = NULL, gen_job_id = NULL, updated_at = ?2 "
        "WHERE id = ?3",
        outcome.words, post.updated_at, post.id);
  });
}

}  // namespace

GenerationState post_take_over(db::Connection& db, SocialPost& post) {
  GenerationState state;
  if (!post.gen_job_id) return state;
  ai::TextJobOutcome outcome = ai::read_text_job_outcome(db, *post.gen_job_id);
  switch (outcome.state) {
    case ai::TextJobOutcome::State::Gone:
      post.gen_job_id.reset();
      stamp_change(db, post);
      db::keep_if_free(db, [&] { clear_link(db, post); });
      break;
    case ai::TextJobOutcome::State::Words:
      take_words(db, post, outcome);
      break;
    // The link stays, so later showings report the same failure until the link is changed.
    case ai::TextJobOutcome::State::NoWords:
      state.gen_state = std::string(ai::kJobFailed);
      state.gen_error = ai::job_error("engine_error", kNoWords);
      break;
    case ai::TextJobOutcome::State::Failed:
      state.gen_state = std::string(ai::kJobFailed);
      state.gen_error = std::move(outcome.error);
      break;
    case ai::TextJobOutcome::State::Pending:
      state.gen_state = std::move(outcome.status);
      break;
  }
  return state;
}

// The generation state is dropped, as a change needs only the post itself.
SocialPost post_for_change(db::Connection& db, SocialPost post) {
  post_take_over(db, post);
  return post;
}

}  // namespace loomaris::social
