/*
 * Applies a partial edit to the post of a day and year. The body is first read into a PostEdit, so
 * a malformed member is refused before any post is created. The changes are then made on the post
 * in memory, its status is settled from them, and one UPDATE writes the fields back. The status is
 * tested after post_for_change, since the take-over can change it.
 */
#include "social/post_edit.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "social/days.hpp"
#include "social/post_picture.hpp"
#include "social/post_request.hpp"
#include "social/post_view.hpp"
#include "social/posts.hpp"
#include "social/take_over.hpp"
#include "text/unicode.hpp"

namespace loomaris::social {

namespace {

// A text member that, when present, must be a JSON string (null refused too).
std::optional<std::string> optional_text_member(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return std::nullopt;
  if (!it->is_string()) {
    throw validation_refusal(std::string("field '") + key + "' must be a string");
  }
  return it->get<std::string>();
}

// A missing key, the text "true" and the number 1 all count as false; none of them is refused.
bool is_true(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

// clear_image wins, then image_asset_id, then image_job_id.
ImageChange read_image_change(const Json& body) {
  if (is_true(body, "clear_image")) return {ImageChange::Kind::Clear, 0};
  if (auto asset = json::get_i64(body, "image_asset_id")) return {ImageChange::Kind::Asset, *asset};
  if (auto job = json::get_i64(body, "image_job_id")) return {ImageChange::Kind::Job, *job};
  return {};
}

struct PostEdit {
  std::optional<std::string> idea;
  std::optional<std::string> text;
  // Tells a label left out, which keeps the stored one, from a label sent as null or blank, which
  // clears it.
  bool label_sent = false;
  std::optional<std::string> label;  // sent: NULL unless a non-blank text
  bool return_to_draft = false;
  ImageChange image;
};

PostEdit read_edit(const Json& body) {
  PostEdit edit;
  edit.idea = optional_text_member(body, "idea");
  edit.text = optional_text_member(body, "text");
  if (auto it = body.find("platform_label"); it != body.end()) {
    edit.label_sent = true;
    // Unlike idea and text, a label of another JSON type is not refused: it clears the label, as
    // blank text does.
    if (it->is_string() && !text::is_blank(it->get<std::string>())) {
      edit.label = it->get<std::string>();
    }
  }
  edit.return_to_draft = is_true(body, "return_to_draft");
  edit.image = read_image_change(body);
  return edit;
}

bool is_approved_or_scheduled(const SocialPost& post) {
  return post.status == kPostApproved || post.status == kPostScheduled;
}

}  // namespace

ApiReply handle_put_social_posts(CoreState& core, std::string_view id_segment,
                                 const std::optional<Json>& body) {
  const PostRequest request = read_post_request(core, id_segment, body);
  const int64_t day_id = request.day_id;
  const int64_t year = request.year;
  const PostEdit edit = read_edit(request.body);
  const std::optional<int64_t> actor = actor_id_of(body);
  people::check_social_edit(core.db, actor);
  const SocialDay day = require_social_day(core.db, day_id);
  // Created even when a check below refuses the edit: the pair exists from its first edit.
  SocialPost post = post_for_change(core.db, ensure_social_post(core.db, day_id, year));
  refuse_posted(post, "editing it");
  // Asking an idea or a draft to return to draft is an error, not a no-op, and the other edits in
  // the same body are then not written.
  if (edit.return_to_draft && !is_approved_or_scheduled(post)) {
    throw CoreError::invalid_transition(
        "only an approved or scheduled post returns to draft — this post is " + post.status);
  }
  // Worked out while the status is still the old one: the reset below overwrites it, and the audit
  // after the commit needs to know. What counts is that a member was sent, not that it differs, so
  // resending the same text demotes too. A new label alone does not.
  const bool demoted =
      is_approved_or_scheduled(post) && (edit.idea || edit.text || edit.return_to_draft ||
                                         edit.image.kind != ImageChange::Kind::Keep);
  if (edit.idea) {
    // A blank idea is stored as NULL, while text is kept exactly as sent, blank included.
    post.idea = text::is_blank(*edit.idea) ? std::nullopt : edit.idea;
  }
  if (edit.text) {
    post.text = *edit.text;
    // Hand-written words replace a pending generation.
    post.gen_job_id.reset();
  }
  if (edit.label_sent) post.platform_label = edit.label;
  if (demoted) {
    post.status = std::string(kPostDraft);
    post.approved_by_user_id.reset();
    post.approved_at.reset();
    post.scheduled_for.reset();
  }
  if (post.status == kPostIdea && !text::is_blank(post.text)) post.status = std::string(kPostDraft);

  // A registered picture and the post that shows it are written together.
  db::Transaction tx(core.db);
  // Keep must not reach the call: it returns none for Keep as for Clear, and the stored picture
  // would be lost.
  if (edit.image.kind != ImageChange::Kind::Keep) {
    post.image_asset_id = attach_design_to_social_day(core.db, core.workspace_dir, day, edit.image);
  }
  core.db.execute(
      "UPDATE social_posts SET idea = ?1, text = ?2, image_asset_id = ?3, gen_job_id = ?4, "
      "status = ?5, scheduled_for = ?6, platform_label = ?7, approved_by_user_id = ?8, "
      "approved_at = ?9, updated_at = datetime('now') WHERE id = ?10",
      post.idea, post.text, post.image_asset_id, post.gen_job_id, post.status, post.scheduled_for,
      post.platform_label, post.approved_by_user_id, post.approved_at, post.id);
  tx.commit();
  if (demoted) {
    people::insert_audit_log(core.db, actor, "social.post.demote",
                             Json{{"day_id", day_id}, {"post_id", post.id}, {"year", year}});
  }
  return post_reply(current_post_view(core.db, day, post.id));
}

}  // namespace loomaris::social
