// The sales overview: the order list of the workspace or one season, narrowed
// to one status, and the three figures of the order book. Both read only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::sales {

struct SalesKpis {
  int64_t orders_on_book = 0;           // every order not cancelled
  int64_t revenue_delivered_minor = 0;  // delivered and returned orders, net of refunds
  int64_t cod_outstanding_minor = 0;    // cash on delivery still due, refunds not deducted
};

// The figures of one season (or every season); with `since_showroom`, of a
// season with a showroom date, only orders created on or after that date (UTC).
SalesKpis compute_sales_kpis(db::Connection& db, std::optional<int64_t> season_id,
                             bool since_showroom);

// GET /sales/orders?season_id=&status= — newest first; the status compared exactly.
ApiReply handle_get_sales_orders(CoreState& core, std::string_view raw_query);
// GET /sales/kpis?season_id=&since_showroom=
ApiReply handle_get_sales_kpis(CoreState& core, std::string_view raw_query);

}  // namespace loomaris::sales
