// The sales order document: the one reply of every request that reads or
// changes one order, {"sales_order": the order with its labels, lines (each
// with its style, sizes, returned pieces and stock note), returns and
// invoice_file_name (its invoice's file, null before the first)}. It reports
// stored values; only returned_qty and the two labels are derived.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::sales {

// The order's returns, each with its lines, in ascending id. A missing order
// is a not-found "sales order".
Json sales_returns_to_json(db::Connection& db, int64_t sales_order_id);

// The document with the status the caller names; 404 "no sales order {}"
// when no order has the id.
ApiReply sales_order_document_reply(db::Connection& db, int64_t sales_order_id, uint16_t status);

// GET /sales/orders/{id}.
ApiReply handle_get_sales_orders_item(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::sales
