// What a BOM save asks of costing (above the lab: it uses the lab) before it
// drops a line: that the cost lines made from it let go of it. Costing answers
// through this hook, wired by the router layer.
#pragma once

#include <cstdint>

#include "base/upward_hook.hpp"
#include "db/sqlite.hpp"

namespace loomaris::lab {

// Marks every cost line drawn from the BOM line, by line id, as no longer drawn from it.
inline constinit UpwardHook<void(db::Connection&, int64_t)> release_cost_lines_of_bom_line{
    "the cost lines' release of a BOM line"};

}  // namespace loomaris::lab
