// Costing's answer to a BOM save that drops a line: the cost lines drawn from
// it stay on their sheets and no longer point at it.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"

namespace loomaris::costing {

// Clears the BOM line link of every cost line drawn from the line.
void release_cost_lines_of_bom_line(db::Connection& db, int64_t bom_line_id);

}  // namespace loomaris::costing
