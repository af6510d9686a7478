// The costing area's tables: cost sheets and their lines.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::costing {

// The costing tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::costing
