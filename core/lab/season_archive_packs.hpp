// The lab's answer to a season's archive: the packs of a style as they stand.
#pragma once

#include <cstdint>
#include <vector>

#include "db/sqlite.hpp"
#include "seasons/archived_packs.hpp"

namespace loomaris::lab {

// The style's packs in id order, their documents as stored.
std::vector<seasons::ArchivedPack> archived_packs_of_style(db::Connection& db, int64_t style_id);

}  // namespace loomaris::lab
