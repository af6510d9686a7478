// The sales area's tables: orders, their lines and sizes, returns and their
// lines.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::sales {

// The sales tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::sales
