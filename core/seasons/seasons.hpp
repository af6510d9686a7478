// Seasons: the record, its readers and JSON form, and the /seasons handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "db/sqlite.hpp"
#include "json/json.hpp"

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

// The columns every season reader selects, in the order map_seasons_row reads them.
inline constexpr const char* kSeasonColumns =
    "id, name, kind, showroom_date, status, snapshot_json, created_at, target_market, unit_target";

Season map_seasons_row(const db::Statement& row);
std::optional<Season> get_season(db::Connection& db, int64_t id);
// All seasons, archived ones included, ascending id.
std::vector<Season> list_seasons(db::Connection& db);
Json season_to_json(Season season);

api::ApiReply handle_get_seasons(api::CoreState& core);
api::ApiReply handle_post_seasons(api::CoreState& core, const std::optional<Json>& body);
api::ApiReply handle_put_seasons(api::CoreState& core, std::string_view id_segment,
                                 const std::optional<Json>& body);

}  // namespace loomaris::seasons
