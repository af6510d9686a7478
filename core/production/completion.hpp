// Completing a production order: the move to completed and the order's stock
// receipt in one transaction, so stock never shows a receipt for an order that
// is not completed, nor the reverse.
#pragma once

#include <cstdint>
#include <optional>

#include "db/sqlite.hpp"
#include "production/records.hpp"

namespace loomaris::production {

// Called once the move and the actor's right are checked. Not found for the
// style and the tech pack version; the stock side's conflict for a second
// receipt. Any failure after the transaction opens rolls it back.
void complete_production_order(db::Connection& db, const ProductionOrder& order,
                               std::optional<int64_t> actor_id);

}  // namespace loomaris::production
