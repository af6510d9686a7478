#include "marketing/copy_decisions.hpp"

#include "ai/shown_words.hpp"
#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "marketing/copy_take_over.hpp"
#include "marketing/copy_view.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "text/unicode.hpp"

namespace loomaris::marketing {

namespace {

constexpr const char* kAlreadyPosted = "this copy is already marked posted";

Json decision_detail(const MarketingCopy& copy) {
  return Json{{"campaign_id", copy.campaign_id}, {"copy_id", copy.id}};
}

void send_back_to_draft(db::Connection& db, const MarketingCopy& copy, const people::User& user) {
  if (copy.posted()) throw CoreError::conflict(kAlreadyPosted);
  db.execute(
      "UPDATE marketing_copies SET status = 'draft', approved_by_user_id = NULL, approved_at = "
      "NULL, updated_at = datetime('now') WHERE id = ?1",
      copy.id);
  people::insert_audit_log(db, user.id, "marketing.copy.reject", decision_detail(copy));
}

}  // namespace

void approve_marketing_copy(db::Connection& db, const MarketingCopy& copy,
                            const people::User& approver) {
  if (text::is_blank(copy.text)) {
    throw CoreError::validation(
        "there is no copy text to approve yet — write or generate the copy first");
  }
  if (copy.posted()) throw CoreError::conflict(kAlreadyPosted);
  if (copy.approved()) throw CoreError::conflict("this copy is already approved");
  db.execute(
      "UPDATE marketing_copies SET status = 'approved', approved_by_user_id = ?1, approved_at = "
      "datetime('now'), updated_at = datetime('now') WHERE id = ?2",
      approver.id, copy.id);
  people::insert_audit_log(db, approver.id, "marketing.copy.approve", decision_detail(copy));
}

Json decide_marketing_copy(db::Connection& db, int64_t copy_id, CopyDecision decision,
                           const std::optional<std::string>& shown,
                           std::optional<int64_t> actor_id) {
  const people::User user = people::check_marketing_approve(db, actor_id);
  auto copy = get_marketing_copy(db, copy_id);
  if (!copy) throw CoreError::not_found("marketing copy", copy_id);
  std::string read_text = copy->text;
  copy = copy_for_change(db, std::move(*copy));
  if (decision == CopyDecision::Approve) {
    ai::require_shown_words("copy", {std::move(read_text), copy->text}, shown);
    approve_marketing_copy(db, *copy, user);
  } else {
    send_back_to_draft(db, *copy, user);
  }
  auto campaign = get_marketing_campaign(db, copy->campaign_id);
  if (!campaign) throw CoreError::not_found("marketing campaign", copy->campaign_id);
  auto channel = get_marketing_channel(db, copy->channel_id);
  if (!channel) throw CoreError::not_found("marketing channel", copy->channel_id);
  return marketing_copy_view_by_key(db, campaign->id, campaign->style_id, channel->key);
}

ApiReply handle_post_approvals_marketing(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body) {
  const int64_t copy_id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "marketing");
  const std::string word = require_text_field(obj, "decision");
  if (word != "approve" && word != "reject") {
    throw validation_refusal("field 'decision' must be \"approve\" or \"reject\"");
  }
  const CopyDecision decision = word == "approve" ? CopyDecision::Approve : CopyDecision::Reject;
  const std::optional<std::string> shown =
      decision == CopyDecision::Approve ? ai::shown_words(body) : std::nullopt;
  return ok_reply(
      copy_reply_body(decide_marketing_copy(core.db, copy_id, decision, shown, actor_id_of(body))));
}

}  // namespace loomaris::marketing
