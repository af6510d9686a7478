// How many cost sheets are still drafts: the count the approvals inbox points
// at the Costing screen with.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"

namespace loomaris::costing {

int64_t count_draft_cost_sheets(db::Connection& db);

}  // namespace loomaris::costing
