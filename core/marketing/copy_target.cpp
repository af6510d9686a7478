#include "marketing/copy_target.hpp"

#include "base/core_error.hpp"
#include "marketing/copy_view.hpp"

namespace loomaris::marketing {

CopyTarget load_copy_target(db::Connection& db, int64_t campaign_id, std::string_view key) {
  auto campaign = get_marketing_campaign(db, campaign_id);
  if (!campaign) throw CoreError::not_found("marketing campaign", campaign_id);
  return CopyTarget{std::move(*campaign), require_marketing_channel_by_key(db, key)};
}

MarketingCopy require_existing_copy(db::Connection& db, const CopyTarget& target) {
  auto copy = find_marketing_copy(db, target.campaign.id, target.channel.id);
  if (!copy) throw CoreError::not_found("marketing copy", target.campaign.id);
  return std::move(*copy);
}

Json copy_reply(db::Connection& db, const CopyTarget& target) {
  return copy_reply_body(marketing_copy_view_by_key(db, target.campaign.id,
                                                    target.campaign.style_id, target.channel.key));
}

}  // namespace loomaris::marketing
