// Seasons: the record, its readers and JSON form, and the /seasons handlers.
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

struct Season {
  int64_t id = 0;
  std::string name;
  std::string kind;
  std::optional<std::string> showroom_date;
  std::string status;
  std::optional<std::string> snapshot_json;
  std::string created_at;
  std::optional<std::string> target_market;
  std::optional<int64_t> unit_target;
};

// The seasons table: its columns, row mapper and JSON object.
struct SeasonTable {
  using Record = Season;
  static constexpr std::string_view table = "seasons";
  static constexpr auto fields = std::tuple{
      db::field("id", &Season::id),
      db::field("name", &Season::name),
      db::field("kind", &Season::kind),
      db::field("showroom_date", &Season::showroom_date),
      db::field("status", &Season::status),
      db::field("snapshot_json", &Season::snapshot_json),
      db::field("created_at", &Season::created_at),
      db::field("target_market", &Season::target_market),
      db::field("unit_target", &Season::unit_target),
  };
};

std::optional<Season> get_season(db::Connection& db, int64_t id);
// All seasons, archived ones included, ascending id.
std::vector<Season> list_seasons(db::Connection& db);
// The season's JSON object; write_season streams the same bytes.
void write_season(json::StreamWriter& out, const Season& season);
Json season_to_json(const Season& season);
// The `season_id` query parameter of list routes filtered by season, or none.
// Refusal: "query parameter 'season_id' must be an id".
std::optional<int64_t> parse_season_id_query(std::string_view raw_query);

// GET /seasons — no guard — no refusals.
ApiReply handle_get_seasons(CoreState& core);
// POST /seasons — no guard — 400 body, name, showroom_date (as PUT refuses it).
ApiReply handle_post_seasons(CoreState& core, const std::optional<Json>& body);
// PUT /seasons/{id} — no guard — 400 invalid id, body, showroom_date, unit_target; 404 season.
ApiReply handle_put_seasons(CoreState& core, std::string_view id_segment,
                            const std::optional<Json>& body);

}  // namespace loomaris::seasons
