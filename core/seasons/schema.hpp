// The seasons area's tables: seasons, categories, styles and size charts.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::seasons {

// The seasons tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::seasons
