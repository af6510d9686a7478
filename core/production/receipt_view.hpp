// The stock receipt of a completed order as the production views show it:
// what was ordered against what was received, per colourway and size.
//
// The receipt row and its movements are read here from the stock tables
// directly, until the stock area offers its readers of them.
#pragma once

#include <cstdint>
#include <optional>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "production/records.hpp"

namespace loomaris::production {

// The snapshot's colourway names: objects with an integer id and a text name,
// a later id replacing an earlier one.
ColourwayNames snapshot_colourway_names(const Json& snapshot);

// The receipt view of the order; none when it has no stock receipt.
std::optional<Json> build_production_receipt_view(db::Connection& db, int64_t order_id);

}  // namespace loomaris::production
