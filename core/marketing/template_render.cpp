/*
 * Fills a stored message template and replies with the finished text. The handler starts from a
 * FillIns in which each value is the unconfirmed mark, overwrites those that the body, the style,
 * its season or the settings can supply, and passes it to filled, which calls replace_text once
 * per placeholder. The template is loaded before the style, so when both are missing the template
 * is the one reported.
 */
#include "marketing/template_render.hpp"

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "frame/settings.hpp"
#include "json/stored_json.hpp"
#include "marketing/records.hpp"
#include "sales/sale_price.hpp"
#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::marketing {

namespace {

struct FillIns {
  std::string style{kUnconfirmedMark};
  std::string price{kUnconfirmedMark};
  std::string brand{kUnconfirmedMark};
  std::string date{kUnconfirmedMark};
};

// Each pass works on the output of the one before. Any other word in braces, such as {reason},
// stays as written.
std::string filled(std::string_view text, const FillIns& values) {
  std::string out = replace_text(text, "{style}", values.style);
  out = replace_text(out, "{price}", values.price);
  out = replace_text(out, "{brand}", values.brand);
  return replace_text(out, "{date}", values.date);
}

}  // namespace

std::string replace_text(std::string_view text, std::string_view pattern, std::string_view value) {
  // An empty pattern would match without moving `from` forward, and the loop below would never
  // end.
  if (pattern.empty()) return std::string(text);
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, from)) {
    out.append(text.substr(from, at - from)).append(value);
    // The search goes on behind the match in the source text, so a value that contains the pattern
    // is not replaced again: "aXbX" with X replaced by "XY" gives "aXYbXY".
    from = at + pattern.size();
  }
  return out.append(text.substr(from));
}

ApiReply handle_post_message_templates_render(CoreState& core, std::string_view id_segment,
                                              const std::optional<Json>& body) {
  const int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  std::optional<std::string> brand = json::get_string(obj, "brand_name");
  // A blank brand in the body counts as none and gives way to the stored one.
  if (!brand || text::is_blank(*brand)) brand = settings::read_text(core.db, settings::kBrandName);
  const std::optional<int64_t> style_id = json::get_i64(obj, "style_id");
  const std::optional<std::string> date = json::get_string(obj, "date");

  auto tmpl = get_message_template(core.db, id);
  if (!tmpl) throw CoreError::not_found("message template", id);

  FillIns values;
  std::optional<seasons::Style> style;
  if (style_id) {
    style = seasons::get_style(core.db, *style_id);
    if (!style) throw CoreError::not_found("style", *style_id);
    values.style = style->name;
    // Without a target price the mark stays, and style_sale_price is not called.
    if (style->target_price) {
      values.price = text::format_amount_minor(sales::style_sale_price(core.db, style->id));
    }
  }
  // A date in the body wins over the season's showroom date; with neither, the mark stays.
  if (date && !text::is_blank(*date)) {
    values.date = format_display_date(*date);
  } else if (style) {
    auto season = seasons::get_season(core.db, style->season_id);
    if (season && season->showroom_date) values.date = format_display_date(*season->showroom_date);
  }
  // Checked again because the stored brand may itself be absent or blank.
  if (brand) {
    const std::string_view trimmed = text::trim_unicode_ws(*brand);
    if (!trimmed.empty()) values.brand = std::string(trimmed);
  }
  return ok_reply(Json{{"rendered", filled(tmpl->text, values)}});
}

}  // namespace loomaris::marketing
