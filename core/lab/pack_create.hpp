// Creating a style's pack of record: the pack row, its "created" revision,
// its first working version and the starter content of the garment class
// that the style's, its category's and the chart's names point to. A style
// has one pack; no constraint holds that, the checks before the insert do,
// under the core lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::lab {

// What a new pack's starter content is chosen by: the class hint text and the
// fabric facts for its main BOM line.
struct StarterFacts {
  std::string hint;
  std::optional<std::string> fabric;
  std::optional<double> gsm;
  std::optional<std::string> composition;
};

struct NewTechPackInput {
  std::optional<int64_t> chart_id;
  std::optional<int64_t> design_job_id;
  std::string source = "ai";  // ai, human or uploaded
  std::vector<std::string> size_set;
  std::optional<std::string> base_size;
  Json pack = Json::object();  // the legacy single-document pack
  // None: the class hint is the style's and the chart's names, without fabric
  // facts, and a failure of the starter content fails the creation. Given (an
  // import): these facts, and a failure of the starter content is not reported.
  std::optional<StarterFacts> starter;
};

// One of the three pack sources "ai", "human", "uploaded" (exact).
bool is_pack_source(std::string_view source);
// The body's `size_set`: none when absent, else every element a string.
// Refusal (as is): "field 'size_set' must be an array of strings".
std::optional<std::vector<std::string>> read_size_set(const Json& body);

// The style's name, a blank and its category's name (nothing after the blank
// without one). Not found for "style".
std::string style_display_name(db::Connection& db, int64_t style_id);

// Creates the pack and answers its id. Refusals before anything is written:
// "source must be one of ai, human, uploaded, got {quoted}"; not found for
// "style" or "size chart"; conflict "style {} already has a tech pack (one
// pack of record per style)". A failure of the starter content leaves the
// pack with its first version and no starter rows.
int64_t create_tech_pack(db::Connection& db, int64_t style_id, const NewTechPackInput& input);

// POST /styles/{id}/tech-pack — tech pack edit guard (check_tech_pack_edit) — 400 invalid id, body,
// size_set, source; 403 denied; 404 user, style, size chart; 409 style has a pack, unknown job.
ApiReply handle_post_styles_tech_pack(CoreState& core, std::string_view id_segment,
                                      const std::optional<Json>& body);

}  // namespace loomaris::lab
