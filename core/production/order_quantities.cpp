/*
 * Composes the quantity rows of a new order, either from a direct request or from a quotation
 * packet, and throws a validation error when a direct request gives nothing usable. Explicit rows
 * win over a total when both are sent.
 */
#include "production/order_quantities.hpp"

#include "base/core_error.hpp"
#include "base/value_bounds.hpp"

namespace loomaris::production {

std::vector<OrderQuantityRow> build_direct_order_quantities(
    const Json& snapshot, const std::optional<std::vector<rfq::QuantityInput>>& quantities,
    std::optional<int64_t> quantity_total) {
  if (quantities) {
    std::vector<OrderQuantityRow> rows = rfq::validate_quantity_rows(snapshot, *quantities);
    // An order takes a missing ratio from the label as sent, not as trimmed.
    const Json ratio_document = rfq::read_quantity_grid_sources(snapshot).production_ratio;
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& input = (*quantities)[i];
      // An absent, zero or negative ratio is replaced by the one for the label. The shared index
      // pairs a row with its input, so validate_quantity_rows must keep their number and order.
      if (!(input.ratio && *input.ratio > 0)) {
        rows[i].ratio = rfq::size_ratio_for_label(input.size_label, ratio_document);
      }
    }
    if (rows.empty()) throw CoreError::validation("the order needs at least one quantity row");
    return rows;
  }
  if (!quantity_total) {
    throw CoreError::validation(
        "a direct order needs quantity rows or a quantity total to spread by the production "
        "ratio");
  }
  // Zero is let through here; only a negative total is refused.
  if (*quantity_total < 0) throw CoreError::validation("quantity_total cannot be negative");
  if (rfq::read_quantity_grid_sources(snapshot).size_set.empty()) {
    throw CoreError::validation("the frozen pack has no size set — quantities cannot be composed");
  }
  return rfq::split_rfq_quantity_total(snapshot, quantity_total);
}

std::vector<OrderQuantityRow> build_rfq_order_quantities(
    const std::vector<rfq::RfqQuantity>& packet_rows, std::string_view packet_type,
    std::string_view kind, const Json& production_ratio) {
  const bool ratio_set = packet_type == "sample_and_bulk" && kind == "sample";
  std::vector<OrderQuantityRow> rows;
  rows.reserve(packet_rows.size());
  for (const auto& row : packet_rows) {
    int64_t quantity = row.quantity;
    // With ratios 1, 2 and 1 for S, M and L the sample order asks for 1, 2 and 1 pieces, whatever
    // quantities the packet holds. A ratio looked up for the label goes into the quantity only;
    // the stored ratio stays as the packet had it.
    if (ratio_set) {
      quantity = row.ratio && *row.ratio > 0
                     ? *row.ratio
                     : rfq::size_ratio_for_label(row.size_label, production_ratio);
    }
    // Packet rows stored before the bounds may hold more than an order takes.
    check_piece_bound("the quantity for size " + row.size_label, quantity);
    rows.push_back(OrderQuantityRow{row.colourway_id, row.size_label, row.ratio, quantity});
  }
  return rows;
}

}  // namespace loomaris::production
