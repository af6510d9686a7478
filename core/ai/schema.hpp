// The ai area's table: the generation jobs.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::ai {

// The jobs table, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::ai
