// The marketing area's tables: campaigns, channels, copies and message
// templates, with the channels and templates every workspace starts with.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::marketing {

// The marketing tables and their seed rows, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::marketing
