// Placing a production order: POST /production/orders on the award road (an
// accepted quotation recipient) or the direct road (vendor, frozen version,
// kind and quantities named in the body), the sample-before-bulk gate and the
// order's price and currency.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "rfq/quantity_grid.hpp"

namespace loomaris::production {

// The direct road's members once the body is read.
struct DirectOrderInput {
  int64_t vendor_id = 0;
  int64_t version_id = 0;
  std::string order_kind;
  std::optional<std::vector<rfq::QuantityInput>> quantities;
  std::optional<int64_t> quantity_total;
  std::optional<int64_t> unit_cost_minor;
  std::optional<int64_t> cost_sheet_id;
  std::optional<std::string> currency;
  std::optional<std::string> due_date;
  std::optional<std::string> showroom_date;
};

// What the sample-before-bulk gate decided: the override to record once the order is stored.
struct BulkOverride {
  int64_t user_id = 0;
  std::string reason;
  std::string sample_state;
};

// Validation "{} must be a date (YYYY-MM-DD), got {}" for a value that does not read.
void check_optional_date(std::string_view member, const std::optional<std::string>& value);

// The recipient's order of that kind: its id and number.
std::optional<std::pair<int64_t, std::string>> find_order_for_recipient_kind(db::Connection& db,
                                                                             int64_t recipient_id,
                                                                             std::string_view kind);

// Passes when the recipient's sample order is completed (none), or by an
// override of a user who may approve production (the override to record).
std::optional<BulkOverride> check_sample_before_bulk(db::Connection& db, int64_t recipient_id,
                                                     const std::optional<std::string>& reason,
                                                     std::optional<int64_t> actor_id);

// The direct road after the body is read: the new order's id.
int64_t place_production_order(db::Connection& db, const DirectOrderInput& input,
                               std::optional<int64_t> actor_id);

// POST /production/orders — production edit guard, production module — 201 with the detail view.
ApiReply handle_post_production_orders(CoreState& core, const std::optional<Json>& body);

}  // namespace loomaris::production
