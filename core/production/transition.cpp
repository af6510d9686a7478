/*
 * Carries out a requested status change on one production order. The request is read first, then
 * the order is loaded and the refusals run in turn: unknown word, move not in the table, moves
 * reserved for QC or the service, and last the actor's right. Only after these does one
 * transaction write the status and the audit row and build the reply.
 */
#include "production/transition.hpp"

#include <cstdint>
#include <string>

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "production/completion.hpp"
#include "production/order_status.hpp"
#include "production/order_views.hpp"
#include "production/records.hpp"

namespace loomaris::production {

namespace {

using S = ProductionOrderStatus;

// Cancelling names its actor; the rest of who may move what is the guard's.
void check_move_right(db::Connection& db, std::optional<int64_t> actor_id, const std::string& to) {
  // Checked ahead of the guard, so a cancel request without an actor gets this message and not the
  // guard's answer.
  if (!actor_id && to == S::cancelled) {
    throw CoreError::validation(
        "cancelling an order names its actor — only the CEO and the Project Manager can cancel");
  }
  people::check_production_move(db, actor_id, to);
}

}  // namespace

ApiReply handle_post_production_orders_transition(CoreState& core, std::string_view id_segment,
                                                  const std::optional<Json>& body) {
  const int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  const std::string to = require_text_field(obj, "status");
  people::require_module_on(core, "production");
  const std::optional<int64_t> actor_id = actor_id_of(body);

  auto order = load_production_order(core.db, id);
  if (!order) throw CoreError::not_found("production order", id);
  // Tested before the move table, so a misspelt status is a validation error and not a refused
  // move.
  if (!is_production_order_status(to)) {
    throw CoreError::validation("order status must be one of: " + production_order_status_list());
  }
  if (!is_allowed_move(order->status, to)) {
    throw CoreError::invalid_transition(
        "order " + order->order_no + " cannot move from " + order->status + " to " + to +
        " — the lifecycle is placed → in_production → qc_pending → ready → shipped → completed, "
        "with the QC rework loop back to in_production");
  }
  // The lifecycle includes qc_pending → ready, so this step needs a refusal of its own besides the
  // move table.
  if (to == S::ready) {
    throw CoreError::invalid_transition(
        "an order reaches Ready by passing its final QC — record the QC result and the order "
        "moves itself");
  }
  // Looks only at the target, so for a linked order the rework move from qc_pending back to
  // in_production is refused as well.
  if (to == S::in_production && is_service_linked(core.db, order->rfq_recipient_id)) {
    throw CoreError::invalid_transition(
        "this order rides a live service job — the vendor starts production on their job page "
        "and the move mirrors here; staff do not set it locally");
  }
  check_move_right(core.db, actor_id, to);

  // Copied before anything is written, so the audit row keeps the status the order had.
  const std::string from = order->status;
  return db::in_one_transaction(core.db, [&] {
    // Completion has its own routine, which gets the loaded order and the actor; the other moves
    // just set the status by id.
    if (to == S::completed) {
      complete_production_order(core.db, *order, actor_id);
    } else {
      set_production_order_status(core.db, id, to);
    }
    people::insert_audit_log(core.db, actor_id, "production.transition",
                             Json{{"from", from},
                                  {"order_no", order->order_no},
                                  {"production_order_id", id},
                                  {"to", to}});
    // Built inside the transaction on the same connection, so the reply shows the new status.
    return respond_with_production_order(core, id, 200);
  });
}

}  // namespace loomaris::production
