// The production area's tables: orders, their quantity grid, milestones and
// quality checks.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::production {

// The production tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::production
