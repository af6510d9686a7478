// The quantity grid of a new order: a direct order's explicit rows or its total
// spread by the pack's production ratio, and the rows an award order takes from
// its packet's grid. The grid rules are the quotation packet's (rfq/quantity_grid);
// only what an order adds is here. Nothing here touches the database.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "rfq/quantity_grid.hpp"
#include "rfq/records.hpp"

namespace loomaris::production {

// A row as an order stores it: optional colourway and ratio, label, quantity.
using OrderQuantityRow = rfq::QuantityRow;

// Explicit rows when `quantities` is given (an empty list included), else
// `quantity_total` spread over the snapshot's colourways and sizes. Validation errors.
std::vector<OrderQuantityRow> build_direct_order_quantities(
    const Json& snapshot, const std::optional<std::vector<rfq::QuantityInput>>& quantities,
    std::optional<int64_t> quantity_total);

// One row per packet row, in order. A sample order of a sample-and-bulk packet
// asks for one ratio set per colourway: each row's quantity is its ratio.
std::vector<OrderQuantityRow> build_rfq_order_quantities(
    const std::vector<rfq::RfqQuantity>& packet_rows, std::string_view packet_type,
    std::string_view kind, const Json& production_ratio);

}  // namespace loomaris::production
