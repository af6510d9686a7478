/*
 * Builds one JSON object of facts for a campaign on a channel, from rows kept by the seasons, lab
 * and sales areas. The campaign and channel arrive already loaded; the style is read first,
 * because the fabric lookup and the price both need its id. A fact that is absent keeps its key,
 * as null or, for the displayed price, as the mark, so the set of top-level keys does not vary.
 */
#include "marketing/fact_pack.hpp"

#include <optional>
#include <string>

#include "base/core_error.hpp"
#include "lab/main_fabric.hpp"
#include "lab/packs.hpp"
#include "lab/version_rows.hpp"
#include "marketing/template_render.hpp"
#include "sales/sale_price.hpp"
#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"

namespace loomaris::marketing {

namespace {

// The taka sign the label's prices are shown with.
constexpr std::string_view kCurrencySign = "\u09f3";

// Both branches are spelled as Json because the conditional needs one common type. A present but
// empty string stays an empty string and does not become null.
template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The first main-fabric line of the current version of the style's pack; null
// without a pack, a version or such a line.
Json main_fabric_of(db::Connection& db, int64_t style_id) {
  auto pack = lab::load_tech_pack_by_style(db, style_id);
  if (!pack) return nullptr;
  auto version = lab::load_current_version(db, pack->id);
  if (!version) return nullptr;
  const auto lines = lab::load_version_bom_lines(db, version->id);
  const lab::BomLine* line = lab::find_main_fabric_bom_line(lines);
  if (!line) return nullptr;
  return Json{{"component", line->component},
              {"composition", or_null(line->composition)},
              {"gsm", or_null(line->gsm)}};
}

}  // namespace

Json build_copy_fact_pack(db::Connection& db, const MarketingCampaign& campaign,
                          const MarketingChannel& channel) {
  const auto style = seasons::get_style(db, campaign.style_id);
  // Only a missing style stops the build; a missing season merely leaves showroom_date null.
  if (!style) throw CoreError::not_found("style", campaign.style_id);
  const auto season = seasons::get_season(db, campaign.season_id);
  Json fabric = main_fabric_of(db, style->id);

  Json pack = Json::object();
  // target_price only decides whether a price can be stated; the figure itself comes from
  // style_sale_price.
  if (style->target_price) {
    const int64_t price_minor = sales::style_sale_price(db, style->id);
    pack["price_minor"] = price_minor;
    pack["price_display"] = std::string(kCurrencySign) + text::format_amount_minor(price_minor);
    pack["price_missing"] = false;
  } else {
    pack["price_minor"] = nullptr;
    // The same mark that rendered message templates carry.
    pack["price_display"] = kUnconfirmedMark;
    pack["price_missing"] = true;
  }
  pack["channel"] = {
      {"char_limit", or_null(channel.char_limit)}, {"key", channel.key}, {"name", channel.name}};
  pack["extra_info"] = or_null(campaign.extra_info);
  pack["fabric"] = std::move(fabric);
  pack["showroom_date"] = season ? or_null(season->showroom_date) : Json(nullptr);
  pack["style_code"] = style->code;
  pack["style_id"] = style->id;
  pack["style_name"] = style->name;
  return pack;
}

}  // namespace loomaris::marketing
