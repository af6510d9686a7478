// The stock area's tables: stock items, the ledger of movements and the
// receipts of production orders.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::stock {

// The stock tables, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::stock
