/*
 * Holds the table of allowed status moves, answers questions about it, and writes new statuses to
 * production orders. Checking and writing are separate steps: set_production_order_status does not
 * consult the table, so a caller asks is_allowed_move first. The mirror also writes directly,
 * using its own short table to turn a recipient's word into one move.
 */
#include "production/order_status.hpp"

#include <algorithm>
#include <optional>

#include "base/core_error.hpp"
#include "production/records.hpp"
#include "rfq/records.hpp"

namespace loomaris::production {

namespace {

using S = ProductionOrderStatus;

struct Move {
  std::string_view from;
  std::string_view to;
};

// Every status except completed and cancelled can be cancelled, and those two have no move out. A
// failed check leads back to in_production, so the order passes through qc_pending again before it
// can be ready.
constexpr Move kMoves[] = {
    {S::placed, S::in_production},     {S::placed, S::cancelled},
    {S::in_production, S::qc_pending}, {S::in_production, S::cancelled},
    {S::qc_pending, S::ready},         {S::qc_pending, S::qc_failed},
    {S::qc_pending, S::cancelled},     {S::qc_failed, S::in_production},
    {S::qc_failed, S::cancelled},      {S::ready, S::shipped},
    {S::ready, S::cancelled},          {S::shipped, S::completed},
    {S::shipped, S::cancelled},
};

// The recipient words that move orders, and the move each makes.
struct MirrorRow {
  std::string_view recipient_status;
  Move move;
};

// Each move here must also stand in kMoves, because the mirror writes it without asking
// is_allowed_move.
constexpr MirrorRow kMirror[] = {
    {rfq::kRecipientInProduction, {S::placed, S::in_production}},
    {rfq::kRecipientCompleted, {S::in_production, S::qc_pending}},
};

}  // namespace

bool is_production_order_status(std::string_view word) {
  return std::find(S::all.begin(), S::all.end(), word) != S::all.end();
}

std::string production_order_status_list() {
  std::string out;
  for (std::string_view word : S::all) {
    if (!out.empty()) out += ", ";
    out += word;
  }
  return out;
}

bool is_allowed_move(std::string_view from, std::string_view to) {
  return std::any_of(std::begin(kMoves), std::end(kMoves),
                     [&](const Move& move) { return move.from == from && move.to == to; });
}

bool is_settled_status(std::string_view status) {
  return status == S::completed || status == S::cancelled;
}

// Returns quietly for an order that is not settled, so callers can place it as a plain guard ahead
// of a change.
void refuse_settled_order(std::string_view order_no, std::string_view status,
                          std::string_view what) {
  if (!is_settled_status(status)) return;
  throw CoreError::invalid_transition("order " + std::string(order_no) + " is " +
                                      std::string(status) + " — " + std::string(what));
}

void set_production_order_status(db::Connection& db, int64_t order_id, std::string_view status) {
  db.execute("UPDATE production_orders SET status = ?1, updated_at = datetime('now') WHERE id = ?2",
             status, order_id);
}

int64_t mirror_service_status_to_orders(db::Connection& db, int64_t rfq_recipient_id,
                                        std::string_view recipient_status) {
  auto row = std::find_if(std::begin(kMirror), std::end(kMirror), [&](const MirrorRow& r) {
    return r.recipient_status == recipient_status;
  });
  if (row == std::end(kMirror)) return 0;
  int64_t moved = 0;
  for (const auto& order :
       list_production_orders(db, std::nullopt, std::nullopt, std::nullopt, rfq_recipient_id)) {
    // Orders not at the starting status are left alone. A repeated "completed" word finds them
    // already at qc_pending and moves none, and an order still placed does not skip ahead.
    if (order.status != row->move.from) continue;
    set_production_order_status(db, order.id, row->move.to);
    ++moved;
  }
  return moved;
}

}  // namespace loomaris::production
