// Creating a sales order: the request's shape, then the order's rules (one
// season, one line per style and colourway, sizes or a plain count, a price
// per piece), then the order, its lines and sizes in one transaction as
// "SO-{id}" in state new. A new order takes no stock; confirming does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::sales {

// Labels and quantities in request order.
using SizeRows = std::vector<std::pair<std::string, int64_t>>;

struct SalesOrderLineInput {
  int64_t style_id = 0;
  std::string colourway;  // as sent; stored trimmed
  SizeRows sizes;
  std::optional<int64_t> unit_price_minor;  // none: the style's sale price
  bool size_unspecified = false;
  std::optional<int64_t> qty;  // the count of a size-unspecified line; ignored otherwise
};

struct SalesOrderInput {
  std::string customer_name;  // as sent; stored trimmed
  std::optional<std::string> customer_phone;
  std::string channel;
  std::optional<std::string> pay_state;  // none: cod_due
  std::optional<std::string> courier;
  std::optional<std::string> consignment_id;
  std::vector<SalesOrderLineInput> lines;
};

// The same rows with each label trimmed, order kept.
SizeRows collect_trimmed_texts(const SizeRows& rows);

// COALESCE(MAX(id), 0) + 1: orders are never deleted, so no number repeats.
int64_t next_sales_order_id(db::Connection& db);

// The new order's id. Every check comes before the first write; the audit
// row "sales.order_created" follows the commit.
int64_t create_sales_order(db::Connection& db, const SalesOrderInput& input,
                           std::optional<int64_t> actor);

// POST /sales/orders: 201 with the order's document.
ApiReply handle_post_sales_orders(CoreState& core, const std::optional<Json>& body);

}  // namespace loomaris::sales
