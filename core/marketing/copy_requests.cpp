#include "marketing/copy_requests.hpp"

#include <string>

#include "ai/jobs.hpp"
#include "ai/shown_words.hpp"
#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "lab/job_output_assets.hpp"
#include "marketing/copy_decisions.hpp"
#include "marketing/copy_take_over.hpp"
#include "marketing/copy_target.hpp"
#include "marketing/copy_view.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"

namespace loomaris::marketing {

namespace {

// The refusal of a change to a posted copy, naming the change.
CoreError posted_refusal(std::string_view change) {
  return CoreError::conflict("this copy is marked posted — " + std::string(change) +
                             " would rewrite the record of what went out. Write a new copy on "
                             "another channel or campaign instead");
}

// What attach-image was asked to do, read from the body before any guard.
struct ImageChange {
  enum class Kind { Clear, Asset, Job } kind = Kind::Clear;
  int64_t id = 0;
};

ImageChange image_change_of(const Json& body) {
  if (auto clear = body.find("clear"); clear != body.end() && clear->is_boolean() && *clear) {
    return {ImageChange::Kind::Clear, 0};
  }
  if (auto asset = json::get_i64(body, "asset_id")) return {ImageChange::Kind::Asset, *asset};
  if (auto job = json::get_i64(body, "job_id")) return {ImageChange::Kind::Job, *job};
  throw validation_refusal("attach-image takes an 'asset_id', a 'job_id', or 'clear': true");
}

// The copy's new picture: none, a stored image, or a finished design's output
// registered once as the campaign style's asset.
std::optional<int64_t> new_image_of(CoreState& core, const ImageChange& change,
                                    const CopyTarget& target) {
  switch (change.kind) {
    case ImageChange::Kind::Clear:
      return std::nullopt;
    case ImageChange::Kind::Asset:
      lab::require_image_asset(core.db, change.id);
      return change.id;
    case ImageChange::Kind::Job:
      break;
  }
  auto job = ai::get_job(core.db, change.id);
  if (!job) throw CoreError::not_found("job", change.id);
  const std::string path =
      lab::require_job_output(*job, core.workspace_dir, lab::OutputUse::Attach);
  return lab::register_job_output_asset(core.db, job->id, path, "design_render", "style",
                                        target.campaign.style_id);
}

// Approve and mark-posted take approval rights and an existing copy (they
// never create one); they see its words before and after the take-over, and
// an approval the words it names.
struct ApprovalRoute {
  people::User user;
  CopyTarget target;
  MarketingCopy copy;
  ai::WordsTaken words;
  std::optional<std::string> shown;
};

enum class NamesWords { No, Yes };

ApprovalRoute open_approval_route(CoreState& core, std::string_view id_segment,
                                  std::string_view key, const std::optional<Json>& body,
                                  NamesWords names) {
  const int64_t campaign_id = parse_path_id(id_segment);
  people::require_module_on(core, "marketing");
  std::optional<std::string> shown =
      names == NamesWords::Yes ? ai::shown_words(body) : std::nullopt;
  people::User user = people::check_marketing_approve(core.db, actor_id_of(body));
  CopyTarget target = load_copy_target(core.db, campaign_id, key);
  MarketingCopy read = require_existing_copy(core.db, target);
  std::string read_text = read.text;
  MarketingCopy copy = copy_for_change(core.db, std::move(read));
  ai::WordsTaken words{std::move(read_text), copy.text};
  return {std::move(user), std::move(target), std::move(copy), std::move(words), std::move(shown)};
}

}  // namespace

ApiReply handle_put_marketing_campaigns_copies(CoreState& core, std::string_view id_segment,
                                               std::string_view key,
                                               const std::optional<Json>& body) {
  const int64_t campaign_id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "marketing");
  const std::string text = require_text_field(obj, "text");
  people::check_marketing_edit(core.db, actor_id_of(body));
  const CopyTarget target = load_copy_target(core.db, campaign_id, key);
  MarketingCopy copy =
      copy_for_change(core.db, ensure_marketing_copy(core.db, campaign_id, target.channel.id));
  if (copy.posted()) throw posted_refusal("editing its text");

  // Hand-written words end any draft in flight: the take-over follows only the link.
  const bool was_approved = copy.approved();
  core.db.execute(
      "UPDATE marketing_copies SET text = ?1, gen_job_id = NULL, "
      "status = CASE WHEN ?2 THEN 'draft' ELSE status END, "
      "approved_by_user_id = CASE WHEN ?2 THEN NULL ELSE approved_by_user_id END, "
      "approved_at = CASE WHEN ?2 THEN NULL ELSE approved_at END, "
      "updated_at = datetime('now') WHERE id = ?3",
      text, was_approved, copy.id);
  // The reply shows the copy as written, from the row read before the edit.
  copy.text = text;
  copy.gen_job_id.reset();
  if (was_approved) {
    copy.status = kCopyDraft;
    copy.approved_by_user_id.reset();
    copy.approved_at.reset();
  }
  return ok_reply(copy_reply_body(marketing_copy_to_json(
      core.db, campaign_id, target.campaign.style_id, target.channel, std::move(copy))));
}

ApiReply handle_post_marketing_campaigns_copies_approve(CoreState& core,
                                                        std::string_view id_segment,
                                                        std::string_view key,
                                                        const std::optional<Json>& body) {
  const ApprovalRoute route = open_approval_route(core, id_segment, key, body, NamesWords::Yes);
  ai::require_shown_words("copy", route.words, route.shown);
  approve_marketing_copy(core.db, route.copy, route.user);
  return ok_reply(copy_reply(core.db, route.target));
}

ApiReply handle_post_marketing_campaigns_copies_mark_posted(CoreState& core,
                                                            std::string_view id_segment,
                                                            std::string_view key,
                                                            const std::optional<Json>& body) {
  const ApprovalRoute route = open_approval_route(core, id_segment, key, body, NamesWords::No);
  const MarketingCopy& copy = route.copy;
  if (copy.posted()) throw CoreError::conflict("this copy is already marked posted");
  // The take-over sent it back to draft: what goes out is read and approved first.
  if (route.words.came_in()) throw ai::new_words_refusal("copy");
  if (!copy.approved()) {
    throw CoreError::invalid_transition(
        "a copy is marked posted only after approval — this copy "
        "is " +
        copy.status + " — approve it first");
  }
  core.db.execute(
      "UPDATE marketing_copies SET posted_at = datetime('now'), posted_by_user_id = ?1, "
      "updated_at = datetime('now') WHERE id = ?2",
      route.user.id, copy.id);
  people::insert_audit_log(core.db, route.user.id, "marketing.copy.mark_posted",
                           Json{{"campaign_id", copy.campaign_id}, {"copy_id", copy.id}});
  return ok_reply(copy_reply(core.db, route.target));
}

ApiReply handle_post_marketing_campaigns_copies_attach_image(CoreState& core,
                                                             std::string_view id_segment,
                                                             std::string_view key,
                                                             const std::optional<Json>& body) {
  const int64_t campaign_id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "marketing");
  const ImageChange change = image_change_of(obj);
  people::check_marketing_edit(core.db, actor_id_of(body));
  const CopyTarget target = load_copy_target(core.db, campaign_id, key);

  // A refused picture leaves nothing behind, not even the pair's new empty copy.
  db::Transaction tx(core.db);
  const MarketingCopy copy =
      copy_for_change(core.db, ensure_marketing_copy(core.db, campaign_id, target.channel.id));
  if (copy.posted()) throw posted_refusal("changing its image");
  const std::optional<int64_t> image = new_image_of(core, change, target);
  core.db.execute(
      "UPDATE marketing_copies SET image_asset_id = ?1, updated_at = datetime('now') WHERE id = ?2",
      image, copy.id);
  tx.commit();
  return ok_reply(copy_reply(core.db, target));
}

}  // namespace loomaris::marketing
