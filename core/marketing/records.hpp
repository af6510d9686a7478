// The stored form of marketing: campaigns, channels, copies and message
// templates, each described once, and the readers every marketing request
// shares. A copy is the words of one campaign on one channel; its row comes
// into being the first time something is written for the pair.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record_table.hpp"
#include "db/sqlite.hpp"

namespace loomaris::marketing {

// Status words of a copy. Posted is no status: `posted_at` set means posted,
// and the status stays approved.
inline constexpr std::string_view kCopyDraft = "draft";
inline constexpr std::string_view kCopyApproved = "approved";

struct MarketingCampaign {
  int64_t id = 0;
  int64_t season_id = 0;
  int64_t style_id = 0;
  std::string name;
  std::optional<std::string> extra_info;
  std::string checklist_json;
  std::optional<int64_t> created_by_user_id;
  std::string created_at;
  std::string updated_at;
};

struct MarketingCampaignTable {
  using Record = MarketingCampaign;
  static constexpr std::string_view table = "marketing_campaigns";
  static constexpr auto fields = std::tuple{
      db::field("id", &MarketingCampaign::id),
      db::field("season_id", &MarketingCampaign::season_id),
      db::field("style_id", &MarketingCampaign::style_id),
      db::field("name", &MarketingCampaign::name),
      db::field("extra_info", &MarketingCampaign::extra_info),
      db::field("checklist_json", &MarketingCampaign::checklist_json),
      db::field("created_by_user_id", &MarketingCampaign::created_by_user_id),
      db::field("created_at", &MarketingCampaign::created_at),
      db::field("updated_at", &MarketingCampaign::updated_at),
  };
};

struct MarketingChannel {
  int64_t id = 0;
  std::string key;
  std::string name;
  bool seeded = false;
  std::optional<int64_t> char_limit;
  int64_t sort_order = 0;
};

// Also the channel's JSON object as every channel list shows it.
struct MarketingChannelTable {
  using Record = MarketingChannel;
  static constexpr std::string_view table = "marketing_channels";
  static constexpr auto fields = std::tuple{
      db::field("id", &MarketingChannel::id),
      db::field("key", &MarketingChannel::key),
      db::field("name", &MarketingChannel::name),
      db::field("seeded", &MarketingChannel::seeded),
      db::field("char_limit", &MarketingChannel::char_limit),
      db::field("sort_order", &MarketingChannel::sort_order),
  };
};

// A channel as the channel list shows it: with what removing it deletes, its
// copies in every campaign, and how many of them are marked posted.
struct ListedChannel : MarketingChannel {
  int64_t copy_count = 0;
  int64_t posted_count = 0;
};

struct ListedChannelTable {
  using Record = ListedChannel;
  static constexpr auto fields = std::tuple_cat(
      MarketingChannelTable::fields,
      std::tuple{db::field("copy_count", &ListedChannel::copy_count).json_only(),
                 db::field("posted_count", &ListedChannel::posted_count).json_only()});
};

struct MarketingCopy {
  int64_t id = 0;
  int64_t campaign_id = 0;
  int64_t channel_id = 0;
  std::string text;
  std::optional<int64_t> image_asset_id;
  std::optional<std::string> facts_json;
  std::optional<int64_t> gen_job_id;
  std::string status;
  std::optional<int64_t> approved_by_user_id;
  std::optional<std::string> approved_at;
  std::optional<std::string> posted_at;
  std::optional<int64_t> posted_by_user_id;
  std::string created_at;
  std::string updated_at;

  bool posted() const { return posted_at.has_value(); }
  bool approved() const { return status == kCopyApproved; }
};

struct MarketingCopyTable {
  using Record = MarketingCopy;
  static constexpr std::string_view table = "marketing_copies";
  static constexpr auto fields = std::tuple{
      db::field("id", &MarketingCopy::id),
      db::field("campaign_id", &MarketingCopy::campaign_id),
      db::field("channel_id", &MarketingCopy::channel_id),
      db::field("text", &MarketingCopy::text),
      db::field("image_asset_id", &MarketingCopy::image_asset_id),
      db::field("facts_json", &MarketingCopy::facts_json),
      db::field("gen_job_id", &MarketingCopy::gen_job_id),
      db::field("status", &MarketingCopy::status),
      db::field("approved_by_user_id", &MarketingCopy::approved_by_user_id),
      db::field("approved_at", &MarketingCopy::approved_at),
      db::field("posted_at", &MarketingCopy::posted_at),
      db::field("posted_by_user_id", &MarketingCopy::posted_by_user_id),
      db::field("created_at", &MarketingCopy::created_at),
      db::field("updated_at", &MarketingCopy::updated_at),
  };
};

struct MessageTemplate {
  int64_t id = 0;
  std::string name;
  std::string text;
  std::string created_at;
  std::string updated_at;
};

// Also the template's JSON object.
struct MessageTemplateTable {
  using Record = MessageTemplate;
  static constexpr std::string_view table = "message_templates";
  static constexpr auto fields = std::tuple{
      db::field("id", &MessageTemplate::id),
      db::field("name", &MessageTemplate::name),
      db::field("text", &MessageTemplate::text),
      db::field("created_at", &MessageTemplate::created_at),
      db::field("updated_at", &MessageTemplate::updated_at),
  };
};

// Readers: none when no row matches; database failures are thrown.
std::optional<MarketingCampaign> get_marketing_campaign(db::Connection& db, int64_t id);
// Every channel, by sort_order then id.
std::vector<MarketingChannel> list_marketing_channels(db::Connection& db);
// The key compared exactly, case included.
std::optional<MarketingChannel> get_marketing_channel_by_key(db::Connection& db,
                                                             std::string_view key);
std::optional<MarketingChannel> get_marketing_channel(db::Connection& db, int64_t id);
std::optional<MarketingCopy> find_marketing_copy(db::Connection& db, int64_t campaign_id,
                                                 int64_t channel_id);
std::optional<MarketingCopy> get_marketing_copy(db::Connection& db, int64_t id);
// The pair's copy, inserted empty and draft first when there is none.
MarketingCopy ensure_marketing_copy(db::Connection& db, int64_t campaign_id, int64_t channel_id);
std::optional<MessageTemplate> get_message_template(db::Connection& db, int64_t id);

}  // namespace loomaris::marketing
