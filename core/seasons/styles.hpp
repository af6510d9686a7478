// Styles: the record, the readers and writers other areas call, its JSON form,
// and the /styles handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::seasons {

struct Style {
  int64_t id = 0;
  int64_t season_id = 0;
  std::string code;
  std::string name;
  std::optional<int64_t> category_id;
  std::optional<double> target_price;
  std::optional<int64_t> moq_per_colour;
  std::optional<int64_t> lead_days;
  std::string status;
  std::string created_at;
};

struct NewStyle {
  int64_t season_id = 0;
  std::string code;
  std::string name;
  std::optional<int64_t> category_id;
  std::optional<double> target_price;
  std::optional<int64_t> moq_per_colour;
  std::optional<int64_t> lead_days;
};

// The styles table: its columns, row mapper and JSON object.
struct StyleTable {
  using Record = Style;
  static constexpr std::string_view table = "styles";
  static constexpr auto fields = std::tuple{
      db::field("id", &Style::id),
      db::field("season_id", &Style::season_id),
      db::field("code", &Style::code),
      db::field("name", &Style::name),
      db::field("category_id", &Style::category_id),
      db::field("target_price", &Style::target_price),
      db::field("moq_per_colour", &Style::moq_per_colour),
      db::field("lead_days", &Style::lead_days),
      db::field("status", &Style::status),
      db::field("created_at", &Style::created_at),
  };
};

// What a new style row sets; the others take their column defaults.
struct NewStyleTable {
  using Record = NewStyle;
  static constexpr std::string_view table = "styles";
  static constexpr auto fields = std::tuple{
      db::field("season_id", &NewStyle::season_id),
      db::field("code", &NewStyle::code),
      db::field("name", &NewStyle::name),
      db::field("category_id", &NewStyle::category_id),
      db::field("target_price", &NewStyle::target_price),
      db::field("moq_per_colour", &NewStyle::moq_per_colour),
      db::field("lead_days", &NewStyle::lead_days),
  };
};

std::optional<Style> get_style(db::Connection& db, int64_t id);
// The styles of those ids that exist, each once, ascending id: a few
// statements for any number of ids, not one an id.
std::vector<Style> get_styles(db::Connection& db, std::vector<int64_t> ids);
// The season's styles, ascending id; a season without a row has none.
std::vector<Style> list_styles_by_season(db::Connection& db, int64_t season_id);
// The new row id. A duplicate code in the season, or a missing season or
// category, fails as a constraint error.
int64_t insert_style(db::Connection& db, const NewStyle& style);
// Not found for "style" when there is no such style.
void set_style_target_price(db::Connection& db, int64_t style_id, double price);
// The style's JSON object; write_style streams the same bytes.
void write_style(json::StreamWriter& out, const Style& style);
Json style_to_json(const Style& style);

// GET /styles?season= — no guard — 400 season missing or not an id.
ApiReply handle_get_styles(CoreState& core, std::string_view raw_query);
// POST /styles — no guard — 400 body, season_id, code, name; 409 code taken in the season,
// unknown season or category.
ApiReply handle_post_styles(CoreState& core, const std::optional<Json>& body);
// GET /styles/{id} — no guard — 400 invalid id; 404 style.
ApiReply handle_get_styles_item(CoreState& core, std::string_view id_segment);

// The `season` query parameter of the season-scoped reads: required, an id.
int64_t require_season_query(std::string_view raw_query);

}  // namespace loomaris::seasons
