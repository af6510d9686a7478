/*
 * Assembles the JSON view of one campaign from its row, its style, its season and its channels'
 * copies. marketing_campaign_to_json loads these and sorts the copy views into the posting plan,
 * campaign_object shapes the campaign's own part, and reply_campaign_view wraps the result in a
 * reply or refuses when there is no campaign. Dates for the launch are worked out at each call
 * from the season and are not read from the campaign.
 */
#include "marketing/campaign_view.hpp"

#include <string>

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "json/stored_json.hpp"
#include "marketing/copy_view.hpp"
#include "marketing/records.hpp"
#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"

namespace loomaris::marketing {

namespace {

// Social posting starts two weeks before the showroom opens.
constexpr int64_t kSocialLeadDays = -14;

// An absent text becomes an explicit null, so the key is present in the view either way.
Json text_or_null(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

Json campaign_object(const MarketingCampaign& campaign, const std::optional<seasons::Style>& style,
                     const std::optional<seasons::Season>& season) {
  std::optional<std::string> showroom = season ? season->showroom_date : std::nullopt;
  // With the lead of -14 days, a showroom on 2026-03-15 gives a social start of 2026-03-01.
  // Without a season or a showroom date both dates are null.
  std::optional<std::string> social_start =
      showroom ? parse_iso_date(*showroom, kSocialLeadDays) : std::nullopt;
  Json checklist = json::parse_text(campaign.checklist_json);
  // Text that does not parse, or a stored null, shows as an empty list, so one bad row does not
  // stop the view.
  if (checklist.is_discarded() || checklist.is_null()) checklist = Json::array();

  Json out = Json::object();
  out["id"] = campaign.id;
  out["season_id"] = campaign.season_id;
  out["season_name"] = season ? Json(season->name) : Json(nullptr);
  out["style_id"] = campaign.style_id;
  out["style_name"] = style ? Json(style->name) : Json(nullptr);
  out["style_code"] = style ? Json(style->code) : Json(nullptr);
  out["name"] = campaign.name;
  out["extra_info"] = text_or_null(campaign.extra_info);
  out["checklist"] = std::move(checklist);
  out["showroom_date"] = text_or_null(showroom);
  out["social_start_date"] = text_or_null(social_start);
  out["created_by_user_id"] =
      campaign.created_by_user_id ? Json(*campaign.created_by_user_id) : Json(nullptr);
  out["created_at"] = campaign.created_at;
  out["updated_at"] = campaign.updated_at;
  return out;
}

}  // namespace

std::optional<Json> marketing_campaign_to_json(db::Connection& db, int64_t campaign_id) {
  auto campaign = get_marketing_campaign(db, campaign_id);
  if (!campaign) return std::nullopt;
  // A style or season that is not found does not fail the view; only its names, code and dates
  // turn null.
  const auto style = seasons::get_style(db, campaign->style_id);
  const auto season = seasons::get_season(db, campaign->season_id);

  Json copies = Json::array();
  Json approved_not_posted = Json::array();
  Json posted = Json::array();
  for (const MarketingChannel& channel : list_marketing_channels(db)) {
    Json view = marketing_copy_to_json(db, campaign->id, campaign->style_id, channel,
                                       find_marketing_copy(db, campaign->id, channel.id));
    // The posting time is tested first, so a posted copy goes under posted even if its status
    // still reads approved. A copy that is neither posted nor approved appears in copies alone.
    if (view["posted_at"].is_string()) {
      posted.push_back(view);
    } else if (view["status"] == kCopyApproved) {
      approved_not_posted.push_back(view);
    }
    // The move comes last because it empties view; the plan's lists above take their own copies.
    copies.push_back(std::move(view));
  }
  return Json{
      {"campaign", campaign_object(*campaign, style, season)},
      {"copies", std::move(copies)},
      {"posting_plan",
       {{"approved_not_posted", std::move(approved_not_posted)}, {"posted", std::move(posted)}}}};
}

ApiReply reply_campaign_view(db::Connection& db, int64_t campaign_id, uint16_t status) {
  auto view = marketing_campaign_to_json(db, campaign_id);
  if (!view) {
    throw CoreError::refusal(CoreErrorKind::NotFound,
                             "no marketing campaign " + text::int_to_text(campaign_id));
  }
  return ApiReply{status, std::move(*view), {}};
}

}  // namespace loomaris::marketing
