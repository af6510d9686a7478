#include "marketing/copy_view.hpp"

#include <string>

#include "base/core_error.hpp"
#include "json/stored_json.hpp"
#include "marketing/copy_take_over.hpp"
#include "seasons/styles.hpp"
#include "text/unicode.hpp"

namespace loomaris::marketing {

namespace {

Json image_of(db::Connection& db, std::optional<int64_t> asset_id) {
  if (!asset_id) return nullptr;
  auto image = db.query_row(
      "SELECT id, kind, path, original_name FROM assets WHERE id = ?1",
      [](const db::Statement& row) {
        auto original = row.get_opt_text(3);
        return Json{{"id", row.get_int64(0)},
                    {"kind", row.get_text(1)},
                    {"path", row.get_text(2)},
                    {"original_name", original ? Json(*original) : Json(nullptr)}};
      },
      *asset_id);
  return image ? std::move(*image) : Json(nullptr);
}

// The stored facts' own answer when they carry one, else the style's price.
bool price_missing_of(db::Connection& db, const Json& facts, int64_t style_id) {
  if (facts.is_object()) {
    auto it = facts.find("price_missing");
    if (it != facts.end() && it->is_boolean()) return it->get<bool>();
  }
  auto style = seasons::get_style(db, style_id);
  return style && !style->target_price;
}

template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json marketing_copy_to_json(db::Connection& db, int64_t campaign_id, int64_t style_id,
                            const MarketingChannel& channel, std::optional<MarketingCopy> copy) {
  GenerationReport generation;
  if (copy) generation = copy_take_over(db, *copy);

  const Json facts = copy && copy->facts_json ? json::parse_text(*copy->facts_json) : Json(nullptr);
  const std::string text = copy ? copy->text : std::string();
  const auto char_count = static_cast<int64_t>(text::count_code_points(text));

  Json view = Json::object();
  view["id"] = copy ? Json(copy->id) : Json(nullptr);
  view["campaign_id"] = campaign_id;
  view["channel_id"] = channel.id;
  view["channel_key"] = channel.key;
  view["channel_name"] = channel.name;
  view["char_limit"] = or_null(channel.char_limit);
  view["text"] = text;
  view["image_asset_id"] = copy ? or_null(copy->image_asset_id) : Json(nullptr);
  view["image"] = copy ? image_of(db, copy->image_asset_id) : Json(nullptr);
  view["facts"] = facts;
  view["price_missing"] = price_missing_of(db, facts, style_id);
  view["gen_job_id"] = copy ? or_null(copy->gen_job_id) : Json(nullptr);
  view["gen_state"] = generation.state;
  view["gen_error"] = generation.error;
  view["status"] = copy ? copy->status : std::string(kCopyDraft);
  view["approved_by_user_id"] = copy ? or_null(copy->approved_by_user_id) : Json(nullptr);
  view["approved_at"] = copy ? or_null(copy->approved_at) : Json(nullptr);
  view["posted_at"] = copy ? or_null(copy->posted_at) : Json(nullptr);
  view["posted_by_user_id"] = copy ? or_null(copy->posted_by_user_id) : Json(nullptr);
  view["char_count"] = char_count;
  view["over_limit"] = channel.char_limit.has_value() && char_count > *channel.char_limit;
  view["created_at"] = copy ? Json(copy->created_at) : Json(nullptr);
  view["updated_at"] = copy ? Json(copy->updated_at) : Json(nullptr);
  return view;
}

MarketingChannel require_marketing_channel_by_key(db::Connection& db, std::string_view key) {
  auto channel = get_marketing_channel_by_key(db, key);
  if (!channel) throw CoreError::validation("no marketing channel with key " + std::string(key));
  return std::move(*channel);
}

Json marketing_copy_view_by_key(db::Connection& db, int64_t campaign_id, int64_t style_id,
                                std::string_view channel_key) {
  const MarketingChannel channel = require_marketing_channel_by_key(db, channel_key);
  return marketing_copy_to_json(db, campaign_id, style_id, channel,
                                find_marketing_copy(db, campaign_id, channel.id));
}

Json copy_reply_body(Json view) {
  return Json{{"copy", std::move(view)}};
}

}  // namespace loomaris::marketing
