// The swatch library a match starts from: every asset of kind `swatch_image`
// and every asset a colourway names as its swatch, each described by where it
// belongs (a colourway of a style, a style, or the library alone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::rnd {

struct ColourwayUse {
  std::string colourway_name;
  int64_t style_id = 0;
  std::string style_code;
  std::string style_name;
};

// {"id", "kind", "path", "original_name"} of the asset, or none.
std::optional<Json> load_asset_summary(db::Connection& db, int64_t asset_id);
// The colourway with the lowest id that uses the asset as its swatch, with
// the style of its pack; a colourway whose version, pack or style is gone does
// not count.
std::optional<ColourwayUse> find_colourway_use(db::Connection& db, int64_t asset_id);
// {"asset", "context", "label"}, or none when the asset is gone.
std::optional<Json> describe_swatch(db::Connection& db, int64_t asset_id);

// GET /rnd/swatches — no guard — no refusals.
ApiReply handle_get_rnd_swatches(CoreState& core);

}  // namespace loomaris::rnd
