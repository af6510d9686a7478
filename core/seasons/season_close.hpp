// Closing a season into its archive snapshot: the season's fields, its styles
// and their tech packs as they stand, stored as compact JSON on the season.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::seasons {

// Builds and stores the snapshot (and status "archived"); returns its text.
std::string archive_season(db::Connection& db, int64_t season_id);

// POST /seasons/{id}/close — no guard — 400 invalid id; 404 season.
ApiReply handle_post_seasons_close(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::seasons
