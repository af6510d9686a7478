/*
 * Queues a job that writes words for a post and replies without waiting for it. The purpose picks
 * an instruction, which goes with the day and the post into the job's payload, and the job's id is
 * stored on the post as gen_job_id. Queuing changes neither the text nor the status, though
 * post_for_change may first bring in the words of an earlier job.
 */
#include "social/post_generation.hpp"

#include "ai/jobs.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "social/days.hpp"
#include "social/post_request.hpp"
#include "social/post_view.hpp"
#include "social/posts.hpp"
#include "social/take_over.hpp"
#include "text/unicode.hpp"

namespace loomaris::social {

namespace {

// The instruction of each purpose, with the day's name in place of {}; the
// purpose is compared exactly.
std::optional<std::string> instruction_for(std::string_view purpose, const std::string& day) {
  // Exact means case too: "Text" matches nothing and gives none, which the caller turns into its
  // refusal.
  if (purpose == "idea") {
    return "Suggest one fresh post idea for " + day +
           " for a small fashion brand. One or two sentences: the angle, what to show, and the "
           "tone. Return only the idea text.";
  }
  if (purpose == "text") {
    return "Write the social post for " + day +
           ". Build on the idea in the payload when one is set. Warm, plain words; no invented "
           "prices, dates or offers. Return only the post text.";
  }
  if (purpose == "rewrite") {
    return "Rewrite the social post in the payload for " + day +
           ": same facts, fresher words. Never invent a price, date or offer. Return only the "
           "post text.";
  }
  return std::nullopt;
}

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// What the engine may use: the day, the post as stored, and what to write.
Json generation_payload(const SocialDay& day, const SocialPost& post, const std::string& purpose,
                        const std::string& instruction) {
  // A snapshot of the moment the job is queued: a later edit of the post does not reach it. Values
  // that are not set go in as null, so the keys are the same for every purpose.
  return Json{{"day",
               {{"date", optional_text(social_day_date(day, post.year))},
                {"date_note", optional_text(day.date_note)},
                {"idea_seed", day.idea_seed},
                {"key", day.key},
                {"name", day.name}}},
              {"idea", optional_text(post.idea)},
              {"instruction", instruction},
              {"platform_label", optional_text(post.platform_label)},
              {"post_id", post.id},
              {"purpose", purpose},
              {"text", post.text}};
}

}  // namespace

ApiReply handle_post_social_posts_generate(CoreState& core, std::string_view id_segment,
                                           const std::optional<Json>& body) {
  const PostRequest request = read_post_request(core, id_segment, body);
  const int64_t day_id = request.day_id;
  const int64_t year = request.year;
  // A body without a purpose asks for text.
  const std::string purpose = json::get_string(request.body, "purpose").value_or("text");
  const std::optional<int64_t> actor = actor_id_of(body);
  people::check_social_edit(core.db, actor);
  const SocialDay day = require_social_day(core.db, day_id);
  // Created even when a check below refuses: the pair exists from its first generation.
  const SocialPost post = post_for_change(core.db, ensure_social_post(core.db, day_id, year));
  refuse_posted(post, "generating over it");
  // An approved post passes and this request leaves it approved; a scheduled one has to be
  // returned to draft first, which also clears its date.
  if (post.status == kPostScheduled) {
    throw CoreError::invalid_transition(
        "this post is scheduled — return it to draft before generating new words for it");
  }
  // Looked up after the status is tested, so a scheduled post with an unknown purpose is refused
  // for being scheduled.
  std::optional<std::string> instruction = instruction_for(purpose, day.name);
  if (!instruction) {
    throw CoreError::validation(
        "field 'purpose' must be \"idea\", \"text\" or \"rewrite\" — got '" + purpose + "'");
  }
  // Only a rewrite needs words to start from; an idea or a text can be asked for on a new, empty
  // post.
  if (purpose == "rewrite" && text::is_blank(post.text)) {
    throw CoreError::validation(
        "there is no post text to rewrite yet — write or generate the post first");
  }

  // The job and the post's link to it go in together: no queued job that no post awaits.
  db::Transaction tx(core.db);
  // The job is queued first because the update below needs its id.
  const int64_t job_id = ai::enqueue_job(core.db, "copy", ai::kCoreLanguage,
                                         generation_payload(day, post, purpose, *instruction));
  core.db.execute(
      "UPDATE social_posts SET gen_job_id = ?1, updated_at = datetime('now') WHERE id = ?2", job_id,
      post.id);
  tx.commit();
  people::insert_audit_log(core.db, actor, "social.post.generate",
                           Json{{"day_id", day_id},
                                {"job_id", job_id},
                                {"post_id", post.id},
                                {"purpose", purpose},
                                {"year", year}});
  return post_reply(current_post_view(core.db, day, post.id));
}

}  // namespace loomaris::social
