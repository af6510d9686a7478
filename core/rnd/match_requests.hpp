// Swatch match requests: a swatch handed to the engine's Match Core as a
// "match" job, which ranks the design renders and swatches of the workspace
// against it. The request row keeps only the swatch and the job: every read
// builds the request's state and results afresh from the job as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::rnd {

struct MatchRequest {
  int64_t id = 0;
  int64_t swatch_asset_id = 0;
  std::optional<int64_t> job_id;
  std::optional<int64_t> created_by_user_id;
  std::string created_at;
};

struct MatchRequestTable {
  using Record = MatchRequest;
  static constexpr std::string_view table = "rnd_match_requests";
  static constexpr auto fields = std::tuple{
      db::field("id", &MatchRequest::id),
      db::field("swatch_asset_id", &MatchRequest::swatch_asset_id),
      db::field("job_id", &MatchRequest::job_id),
      db::field("created_by_user_id", &MatchRequest::created_by_user_id),
      db::field("created_at", &MatchRequest::created_at),
  };
};

// The fixed name of the candidates a match job compares the swatch with.
inline constexpr std::string_view kMatchCandidates = "design_renders_and_swatches";

std::optional<MatchRequest> get_match_request(db::Connection& db, int64_t id);

// The request with its swatch, its job's state, why it failed and its ranked
// results. A result's asset is shown only when its file lies inside the
// workspace's generations folder, where the engine's candidates live: a row
// naming a file anywhere else is not handed to the screen to open.
Json build_match_request_view(CoreState& core, const MatchRequest& request);

// GET /rnd/match-requests — no guard — no refusals.
ApiReply handle_get_rnd_match_requests(CoreState& core);
// POST /rnd/match-requests — R&D edit — 400 body, swatch_asset_id, not a swatch; 403 module,
// actor; 404 asset, user.
ApiReply handle_post_rnd_match_requests(CoreState& core, const std::optional<Json>& body);

}  // namespace loomaris::rnd
