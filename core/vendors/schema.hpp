// The vendors area's tables: vendors and their quality events.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::vendors {

// The vendor tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::vendors
