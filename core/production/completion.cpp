/*
 * Completes a production order by turning its quantity rows into stock receipt lines and then
 * writing the status and the receipt together.
 */
#include "production/completion.hpp"

#include <vector>

#include "base/core_error.hpp"
#include "production/order_status.hpp"
#include "production/receipt_view.hpp"
#include "seasons/styles.hpp"
#include "stock/receipts.hpp"

namespace loomaris::production {

void complete_production_order(db::Connection& db, const ProductionOrder& order,
                               std::optional<int64_t> actor_id) {
  auto style = seasons::get_style(db, order.style_id);
  if (!style) throw CoreError::not_found("style", order.style_id);
  auto rows = load_production_quantities(db, order.id);
  ColourwayNames names = load_order_colourway_names(db, order, rows);
  std::vector<stock::ReceiptLine> lines;
  lines.reserve(rows.size());
  for (const auto& row : rows) {
    // One line per quantity row, in the same order, carrying both the ordered quantity and the
    // produced one.
    lines.push_back(stock::ReceiptLine{colourway_name_of(row, names), row.size_label, row.quantity,
                                       row.produced_qty});
  }

  // The style, rows and names are all read before this point, so a missing style fails with
  // nothing to undo and the transaction covers just the two writes.
  db::Transaction tx(db);
  set_production_order_status(db, order.id, ProductionOrderStatus::completed);
  stock::record_production_receipt(db, order.id, style->season_id, order.style_id, lines, actor_id);
  tx.commit();
}

}  // namespace loomaris::production
