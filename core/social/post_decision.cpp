/*
 * Applies an approve or reject to one post found by its own id. The handler turns the request into
 * a PostDecision and decide_social_post does the rest: the guard, the read, the take-over, then
 * either approve_social_post or a reset to draft. The post is read again at the end, so the reply
 * shows the stored row.
 */
#include "social/post_decision.hpp"

#include "ai/shown_words.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "social/days.hpp"
#include "social/post_moves.hpp"
#include "social/posts.hpp"
#include "social/take_over.hpp"

namespace loomaris::social {

PostView decide_social_post(db::Connection& db, int64_t post_id, PostDecision decision,
                            const std::optional<std::string>& note,
                            const std::optional<std::string>& shown, std::optional<int64_t> actor) {
  const people::User user = people::check_social_approve(db, actor);
  std::optional<SocialPost> post = get_social_post(db, post_id);
  if (!post) throw CoreError::not_found("social post", post_id);
  // Copied before the post is moved into the take-over, which may replace its words; both versions
  // go into the comparison below.
  std::string read_text = post->text;
  post = post_for_change(db, std::move(*post));
  if (decision == PostDecision::Approve) {
    ai::require_shown_words("post", {std::move(read_text), post->text}, shown);
    approve_social_post(db, *post, user);
  } else {
    // Posted is the one status a reject refuses: an approved or scheduled post goes back to draft,
    // and a draft stays one but still gets its audit row.
    if (post->status == kPostPosted)
      throw CoreError::conflict("this post is already marked posted");
    db.execute(
        "UPDATE social_posts SET status = 'draft', approved_by_user_id = NULL, approved_at = NULL, "
        "scheduled_for = NULL, updated_at = datetime('now') WHERE id = ?1",
        post_id);
    people::insert_audit_log(db, user.id, "social.post.reject",
                             Json{{"day_id", post->day_id},
                                  {"note", note ? Json(*note) : Json(nullptr)},
                                  {"post_id", post_id},
                                  {"year", post->year}});
  }
  return current_post_view(db, require_social_day(db, post->day_id), post_id);
}

ApiReply handle_post_approvals_social(CoreState& core, std::string_view id_segment,
                                      const std::optional<Json>& body) {
  const int64_t post_id = parse_path_id(id_segment);
  const Json& object = require_body_object(body);
  people::require_module_on(core, "social");
  const std::string decision = require_text_field(object, "decision");
  if (decision != "approve" && decision != "reject") {
    throw validation_refusal("field 'decision' must be \"approve\" or \"reject\"");
  }
  const bool approve = decision == "approve";
  // Only an approval names words, so a reject does not look at `text` and is not refused for a
  // malformed one.
  const std::optional<std::string> shown = approve ? ai::shown_words(body) : std::nullopt;
  const std::optional<int64_t> actor = actor_id_of(body);
  const std::optional<std::string> note = json::get_string(object, "note");
  return post_reply(decide_social_post(core.db, post_id,
                                       approve ? PostDecision::Approve : PostDecision::Reject, note,
                                       shown, actor));
}

}  // namespace loomaris::social
