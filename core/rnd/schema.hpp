// The rnd area's tables: trend packs and trends, competitor items and prices,
// carry-over decisions, experiments and swatch match requests.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::rnd {

// The research tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::rnd
