// Keeping a placed order up to date: its quantity rows (ordered pieces while
// the order is placed, produced counts while production is live) and its
// milestone timeline. Each request reads and checks every row before it
// writes any, then writes them all in one transaction, so a refused row
// leaves the order as it was. Neither moves the status or writes an audit row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::production {

// A quantity row as the request names it; an absent value leaves its column.
struct QuantityUpdate {
  int64_t id = 0;
  std::optional<int64_t> quantity;
  std::optional<int64_t> produced_qty;
};

// A date member of a milestone row: untouched, set to a text, or cleared.
struct DateChange {
  bool given = false;
  std::optional<std::string> value;  // none clears the date
};

struct MilestoneUpdate {
  std::string milestone_key;
  std::optional<std::string> state;
  DateChange planned_date;
  DateChange actual_date;
};

// Applies the rows and recomputes the order's totals in one transaction.
// Not found for the order and for a row id; invalid transition for a
// completed or cancelled order and for a column its status keeps; validation
// for a row of another order and a negative count.
void update_production_quantities(db::Connection& db, int64_t order_id,
                                  const std::vector<QuantityUpdate>& rows);

// Applies the rows and touches the order's updated_at in one transaction. A
// row without a state that sets an actual date marks the milestone done; a
// valid key the order has no row for changes nothing. Not found for the
// order; invalid transition for a completed or cancelled order; validation
// for an unknown key, state or a date that does not read.
void update_production_milestones(db::Connection& db, int64_t order_id,
                                  const std::vector<MilestoneUpdate>& rows);

// POST /production/orders/{id}/quantities — production edit guard,
// production module — 400 id, body, rows; 404 order, row; 409 status; 200
// with the detail view.
ApiReply handle_post_production_orders_quantities(CoreState& core, std::string_view id_segment,
                                                  const std::optional<Json>& body);
// POST /production/orders/{id}/milestones — production edit guard,
// production module — 400 id, body, rows; 404 order; 409 status; 200 with
// the detail view.
ApiReply handle_post_production_orders_milestones(CoreState& core, std::string_view id_segment,
                                                  const std::optional<Json>& body);

}  // namespace loomaris::production
