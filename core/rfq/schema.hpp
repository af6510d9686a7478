// The rfq area's tables: quotation packets, their grids, recipients, quotes
// and event log.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::rfq {

// The quotation tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::rfq
