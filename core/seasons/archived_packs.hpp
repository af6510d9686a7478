// The tech packs a season's archive snapshot records for each of its styles.
// The lab (above seasons: it uses seasons) owns the packs and answers through
// this hook, wired by the router layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/upward_hook.hpp"
#include "db/sqlite.hpp"

namespace loomaris::seasons {

// One pack as it stands; its stored documents as their text.
struct ArchivedPack {
  int64_t id = 0;
  std::string source;
  std::string status;
  std::optional<std::string> size_set_json;
  std::optional<std::string> pack_json;
  bool locked = false;
};

// The style's packs, by style id, in id order.
inline constinit UpwardHook<std::vector<ArchivedPack>(db::Connection&, int64_t)> packs_of_style{
    "the style's tech packs"};

}  // namespace loomaris::seasons
