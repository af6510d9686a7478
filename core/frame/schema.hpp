// The tables below every area: the workspace's settings by key and its
// stored files.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::frame {

// The settings and stored files, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::frame
