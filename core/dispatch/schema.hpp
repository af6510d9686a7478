// The dispatch area's tables: the outbox to the maker's service and the
// job synchronisation rows.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::dispatch {

// The dispatch tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::dispatch
