// The people area's tables: users and the audit log, the team and its pay
// bands, the signed-in session, the modules switched off.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::people {

// The people tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::people
