/*
 * Carries a post through approval, scheduling and being marked posted. Each handler reads the
 * request, checks the user, brings the post up to date with post_for_change, tests its status,
 * then updates the row, writes an audit entry and replies with a fresh view. The status test has
 * to follow post_for_change, because words taken over from a finished job send the post back to
 * draft. Approval and marking posted share read_approval_work; scheduling uses read_post_request,
 * which demands a body object.
 */
#include "social/post_moves.hpp"

#include "ai/shown_words.hpp"
#include "base/request_readers.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "social/days.hpp"
#include "social/post_request.hpp"
#include "social/post_view.hpp"
#include "social/schedule_time.hpp"
#include "social/take_over.hpp"
#include "social/year_rule.hpp"
#include "text/unicode.hpp"

namespace loomaris::social {

namespace {

Json post_detail(const SocialPost& post) {
  return Json{{"day_id", post.day_id}, {"post_id", post.id}, {"year", post.year}};
}

// What approval work acts on: the approving user, the day and its post of the
// body's year, read in the order the routes check them, the post's words
// before and after the take-over, and for an approval the words it names.
struct ApprovalWork {
  people::User user;
  SocialDay day;
  SocialPost post;
  ai::WordsTaken words;
  std::optional<std::string> shown;
};

// Whether the request's `text` is read at all: approving compares it with the post, marking posted
// ignores it.
enum class NamesWords { No, Yes };

ApprovalWork read_approval_work(CoreState& core, std::string_view id_segment,
                                const std::optional<Json>& body, NamesWords names) {
  const int64_t day_id = parse_path_id(id_segment);
  people::require_module_on(core, "social");
  // The year and the named words are read before the user is checked, so a bad value in the body
  // is refused even for a user who may not approve.
  const int64_t year = body_year(core.db, body);
  std::optional<std::string> shown =
      names == NamesWords::Yes ? ai::shown_words(body) : std::nullopt;
  people::User user = people::check_social_approve(core.db, actor_id_of(body));
  SocialDay day = require_social_day(core.db, day_id);
  SocialPost read = require_social_post_for_day(core.db, day_id, year);
  // Copied before the post is moved into the take-over; likewise the pair below is built before
  // the post moves into the result, since a moved-from text can no longer be relied on.
  std::string read_text = read.text;
  SocialPost post = post_for_change(core.db, std::move(read));
  ai::WordsTaken words{std::move(read_text), post.text};
  return {std::move(user), std::move(day), std::move(post), std::move(words), std::move(shown)};
}

}  // namespace

// Judges the status and text of the post it is handed, not the stored row, so the caller passes
// one just read and taken over. It does not compare shown words: the callers do that first.
void approve_social_post(db::Connection& db, const SocialPost& post, const people::User& user) {
  if (post.status == kPostDraft) {
    if (text::is_blank(post.text)) {
      throw CoreError::validation(
          "there is no post text to approve yet — write or generate the post first");
    }
  } else if (post.status == kPostApproved) {
    throw CoreError::conflict("this post is already approved");
  } else if (post.status == kPostPosted) {
    throw CoreError::conflict("this post is already marked posted");
  } else {
    // A post still at the idea stage and a scheduled one both end here.
    throw CoreError::invalid_transition("only a draft can be approved — this post is " +
                                        post.status + " — write the post text first");
  }
  db.execute(
      "UPDATE social_posts SET status = 'approved', approved_by_user_id = ?1, approved_at = "
      "datetime('now'), updated_at = datetime('now') WHERE id = ?2",
      user.id, post.id);
  people::insert_audit_log(db, user.id, "social.post.approve", post_detail(post));
}

ApiReply handle_post_social_posts_approve(CoreState& core, std::string_view id_segment,
                                          const std::optional<Json>& body) {
  const ApprovalWork work = read_approval_work(core, id_segment, body, NamesWords::Yes);
  // Runs before the status is tested, so a request naming other words is refused for that even
  // when the post is already approved.
  ai::require_shown_words("post", work.words, work.shown);
  approve_social_post(core.db, work.post, work.user);
  return post_reply(current_post_view(core.db, work.day, work.post.id));
}

ApiReply handle_post_social_posts_schedule(CoreState& core, std::string_view id_segment,
                                           const std::optional<Json>& body) {
  const PostRequest request = read_post_request(core, id_segment, body);
  // A missing date is refused here, before the post is read, but its form is checked only after
  // the status: a draft sent with a malformed date is told it needs approval.
  const std::string scheduled_for = require_text_field(request.body, "scheduled_for");
  const std::optional<int64_t> actor = actor_id_of(body);
  people::check_social_edit(core.db, actor);
  const SocialDay day = require_social_day(core.db, request.day_id);
  const SocialPost post =
      post_for_change(core.db, require_social_post_for_day(core.db, request.day_id, request.year));
  refuse_posted(post, "scheduling it");
  if (post.status != kPostApproved) {
    // A scheduled post goes back to draft and is approved again to move its date.
    throw CoreError::invalid_transition("only an approved post can be scheduled — this post is " +
                                        post.status + " — approve it first");
  }
  if (!is_iso_date_or_datetime(scheduled_for)) {
    throw CoreError::validation(
        "field 'scheduled_for' must be an ISO date or datetime (YYYY-MM-DD) — got '" +
        scheduled_for + "'");
  }
  // The date is stored as sent, with its time if it has one; the view cuts it to the day when
  // comparing. The approval columns stay as they are.
  core.db.execute(
      "UPDATE social_posts SET status = 'scheduled', scheduled_for = ?1, updated_at = "
      "datetime('now') WHERE id = ?2",
      scheduled_for, post.id);
  Json detail = post_detail(post);
  detail["scheduled_for"] = scheduled_for;
  people::insert_audit_log(core.db, actor, "social.post.schedule", detail);
  return post_reply(current_post_view(core.db, day, post.id));
}

ApiReply handle_post_social_posts_mark_posted(CoreState& core, std::string_view id_segment,
                                              const std::optional<Json>& body) {
  const ApprovalWork work = read_approval_work(core, id_segment, body, NamesWords::No);
  const SocialPost& post = work.post;
  // The order decides the message: new words are reported before the status test, since the post
  // they sent back to draft would otherwise be refused as not scheduled.
  if (post.status == kPostPosted) throw CoreError::conflict("this post is already marked posted");
  // The take-over sent it back to draft: what goes out is read and approved first.
  if (work.words.came_in()) throw ai::new_words_refusal("post");
  // The date to go out is not compared with today: a post may go out early or late.
  if (post.status != kPostScheduled) {
    throw CoreError::invalid_transition(
        "a post is marked posted only after it has been approved and scheduled — this post is " +
        post.status);
  }
  // scheduled_for is kept, because the seven-day warning of a posted post still reads it.
  core.db.execute(
      "UPDATE social_posts SET status = 'posted', posted_at = datetime('now'), posted_by_user_id "
      "= ?1, updated_at = datetime('now') WHERE id = ?2",
      work.user.id, post.id);
  people::insert_audit_log(core.db, work.user.id, "social.post.mark_posted", post_detail(post));
  return post_reply(current_post_view(core.db, work.day, post.id));
}

}  // namespace loomaris::social
