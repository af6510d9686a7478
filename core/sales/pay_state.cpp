/*
 * Changes an order's payment state on request. The handler reads everything it needs from the
 * request first, then loads the order, applies the change and builds the reply in one transaction.
 * Unlike the changes run by answer_order_change, this one requires a body, as the new state comes
 * from it.
 */
#include "sales/pay_state.hpp"

#include <string>

#include "base/request_readers.hpp"
#include "people/audit.hpp"
#include "people/modules.hpp"
#include "sales/order_change.hpp"
#include "sales/order_document.hpp"
#include "sales/value_lists.hpp"

namespace loomaris::sales {

void set_sales_pay_state(db::Connection& db, const SalesOrder& order, std::string_view pay_state,
                         std::optional<int64_t> actor) {
  // Any listed state may follow any other; only the cancelled status blocks a change. Setting the
  // current state again still updates the time and adds an audit entry.
  if (!is_pay_state(pay_state)) {
    throw CoreError::validation("pay_state must be one of: " + pay_state_keys());
  }
  if (order.status == "cancelled") {
    throw CoreError::invalid_transition("order " + order.order_no +
                                        " is cancelled — its payment state is frozen with it");
  }
  db.execute("UPDATE sales_orders SET pay_state = ?1, updated_at = datetime('now') WHERE id = ?2",
             pay_state, order.id);
  people::insert_audit_log(db, actor, "sales.pay_state",
                           Json{{"from", order.pay_state},
                                {"order_no", order.order_no},
                                {"sales_order_id", order.id},
                                {"to", std::string(pay_state)}});
}

ApiReply handle_post_sales_orders_pay(CoreState& core, std::string_view id_segment,
                                      const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "orders");
  std::string pay_state = require_text_field(obj, "pay_state");
  std::optional<int64_t> actor = actor_id_of(body);
  return db::in_one_transaction(core.db, [&] {
    // The edit guard runs within this call, before the order is looked up.
    set_sales_pay_state(core.db, load_order_to_change(core.db, id, actor), pay_state, actor);
    return sales_order_document_reply(core.db, id, 200);
  });
}

}  // namespace loomaris::sales
