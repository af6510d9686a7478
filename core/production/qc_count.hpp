// How many production orders wait at their final quality check: the count the
// approvals inbox points at the Production screen with.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"

namespace loomaris::production {

int64_t count_orders_at_final_qc(db::Connection& db);

}  // namespace loomaris::production
