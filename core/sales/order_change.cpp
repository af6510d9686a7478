/*
 * Runs a change to one order as guard, load, change and reply. answer_order_change settles the
 * path id, the module switch and the actor before it opens the transaction, and the caller's
 * OrderChange does the actual work.
 */
#include "sales/order_change.hpp"

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "sales/order_document.hpp"

namespace loomaris::sales {

SalesOrder load_order_to_change(db::Connection& db, int64_t order_id,
                                std::optional<int64_t> actor) {
  people::check_orders_edit(db, actor);
  std::optional<SalesOrder> order = load_sales_order(db, order_id);
  if (!order) throw CoreError::not_found("sales order", order_id);
  return std::move(*order);
}

ApiReply answer_order_change(CoreState& core, std::string_view id_segment,
                             const std::optional<Json>& body, const OrderChange& change) {
  const int64_t id = parse_path_id(id_segment);
  people::require_module_on(core, "orders");
  const std::optional<int64_t> actor = actor_id_of(body);
  return db::in_one_transaction(core.db, [&] {
    // The order is loaded inside the transaction, so the change judges the state it will update.
    // The reply reads the order again and therefore shows the new values.
    change(core.db, load_order_to_change(core.db, id, actor), actor);
    return sales_order_document_reply(core.db, id, 200);
  });
}

void set_order_status(db::Connection& db, int64_t order_id, std::string_view status) {
  db.execute("UPDATE sales_orders SET status = ?1, updated_at = datetime('now') WHERE id = ?2",
             status, order_id);
}

}  // namespace loomaris::sales
