// The eight status words of a production order, the moves between them, the
// one statement that writes a status, and the mirror by which the dispatch
// area's job synchronisation carries a vendor's progress on the service onto
// the orders of that vendor's recipient.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"

namespace loomaris::production {

// The status words in lifecycle order.
struct ProductionOrderStatus {
  static constexpr std::string_view placed = "placed";
  static constexpr std::string_view in_production = "in_production";
  static constexpr std::string_view qc_pending = "qc_pending";
  static constexpr std::string_view qc_failed = "qc_failed";
  static constexpr std::string_view ready = "ready";
  static constexpr std::string_view shipped = "shipped";
  static constexpr std::string_view completed = "completed";
  static constexpr std::string_view cancelled = "cancelled";
  static constexpr std::array<std::string_view, 8> all = {
      placed, in_production, qc_pending, qc_failed, ready, shipped, completed, cancelled};
};

bool is_production_order_status(std::string_view word);
// The eight words joined by ", ".
std::string production_order_status_list();
// Whether the move table allows `from` → `to`; staying put is no move.
bool is_allowed_move(std::string_view from, std::string_view to);

// Completed and cancelled orders are settled: nothing of them changes any more.
bool is_settled_status(std::string_view status);
// Invalid transition "order {no} is {status} — {what}" for a settled order.
void refuse_settled_order(std::string_view order_no, std::string_view status,
                          std::string_view what);

// Writes the status and updated_at, whatever it is given: the callers decide the move.
void set_production_order_status(db::Connection& db, int64_t order_id, std::string_view status);

// Called with the recipient's new status word: "in production" moves the
// recipient's placed orders to in_production, "completed" moves its
// in_production orders to qc_pending, any other word moves none. Returns the
// number moved; the first database error stops the pass.
int64_t mirror_service_status_to_orders(db::Connection& db, int64_t rfq_recipient_id,
                                        std::string_view recipient_status);

}  // namespace loomaris::production
