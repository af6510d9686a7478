/*
 * Sets what was ordered against what was received for an order that has a stock receipt. Quantity
 * rows carry colourway ids while stock movements carry names, so the ids are first turned into
 * names, from the version's snapshot and then from the table. Both sides are then summed under the
 * same key of name and size and joined into lines. The totals come from the stored receipt, not
 * from those lines.
 */
#include "production/receipt_view.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "lab/packs.hpp"
#include "production/order_views.hpp"
#include "rfq/records.hpp"
#include "stock/receipts.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::production {

namespace {

using LineKey = std::pair<std::string, std::string>;  // colourway name, size label
using KeyedCounts = std::vector<std::pair<LineKey, int64_t>>;

// Adds `qty` to the key's count, the key appended on first sight so the keys
// keep the order they first occur in; a sum past 64 bits is held at the limit.
void add_count(KeyedCounts& counts, LineKey key, int64_t qty) {
  // A linear search over a vector, not a map, because a map would sort the keys and lose their
  // first-seen order.
  auto it = std::find_if(counts.begin(), counts.end(),
                         [&](const auto& entry) { return entry.first == key; });
  if (it == counts.end()) {
    counts.emplace_back(std::move(key), qty);
    return;
  }
  // A sum can overflow only when both numbers have the same sign, so the sign of qty tells which
  // limit was passed: the maximum plus 1 stays at the maximum.
  it->second = text::checked_add(it->second, qty)
                   .value_or(qty > 0 ? std::numeric_limits<int64_t>::max()
                                     : std::numeric_limits<int64_t>::min());
}

// The received pieces per colourway and size, in the order the keys first occur.
KeyedCounts read_received_pieces(db::Connection& db, int64_t order_id) {
  KeyedCounts received;
  for (auto& movement : stock::list_receipt_movements(db, order_id)) {
    add_count(received, LineKey{std::move(movement.colourway), std::move(movement.size_label)},
              movement.qty_delta);
  }
  return received;
}

// Ordered less received, held at the 64-bit limits.
int64_t shortfall(int64_t ordered, int64_t received) {
  // An order of 100 with 90 received gives 10, and with 110 received gives -10, so a negative
  // result means more came than was ordered.
  if (auto difference = text::checked_sub(ordered, received)) return *difference;
  return received > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

}  // namespace

ColourwayNames snapshot_colourway_names(const Json& snapshot) {
  ColourwayNames names;
  // A snapshot without a usable colourways array gives an empty map instead of a refusal, and the
  // table lookup can still fill in names.
  if (!snapshot.is_object()) return names;
  auto colourways = snapshot.find("colourways");
  if (colourways == snapshot.end() || !colourways->is_array()) return names;
  for (const auto& element : *colourways) {
    auto id = json::get_i64(element, "id");
    auto name = json::get_string(element, "name");
    if (id && name) names[*id] = *name;
  }
  return names;
}

ColourwayNames load_order_colourway_names(db::Connection& db, const ProductionOrder& order,
                                          const std::vector<ProductionQuantity>& rows) {
  ColourwayNames names = snapshot_colourway_names(
      require_version_with_snapshot(db, order.tech_pack_id, order.version_id).snapshot);
  for (const auto& row : rows) {
    // The snapshot's name wins, so a later change in the table does not rename a colourway the
    // frozen version already names. The test also spares a second query for an id already found.
    if (!row.colourway_id || names.contains(*row.colourway_id)) continue;
    auto name =
        db.query_opt_text("SELECT name FROM tech_pack_colourways WHERE id = ?1", *row.colourway_id);
    if (name) names[*row.colourway_id] = *name;
  }
  return names;
}

std::string colourway_name_of(const ProductionQuantity& row, const ColourwayNames& names) {
  if (!row.colourway_id) return {};
  auto it = names.find(*row.colourway_id);
  return it == names.end() ? std::string() : it->second;
}

std::optional<Json> build_production_receipt_view(db::Connection& db, int64_t order_id) {
  auto receipt = stock::load_stock_receipt(db, order_id);
  // Leaves before the order is loaded, so an unknown order and one without a receipt give the same
  // empty result.
  if (!receipt) return std::nullopt;
  ProductionOrder order = reload_production_order(db, order_id);
  auto rows = load_production_quantities(db, order_id);
  ColourwayNames names = load_order_colourway_names(db, order, rows);

  KeyedCounts ordered;
  for (const auto& row : rows) {
    // Rows with the same name and size merge: 10 and 5 of one key become 15. Rows with no
    // colourway and rows with an unknown one share the empty name, so they merge as well when the
    // size matches.
    add_count(ordered, LineKey{colourway_name_of(row, names), row.size_label}, row.quantity);
  }
  auto received = read_received_pieces(db, order_id);
  // Returns a pointer so that a key never received differs from one with a count of 0. It points
  // into the received list, which must not change while the pointer is in use.
  auto received_of = [&](const LineKey& key) -> const int64_t* {
    for (const auto& entry : received) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  };
  auto line = [](const LineKey& key, int64_t ordered_qty, int64_t received_qty) {
    return Json{{"colourway", key.first},
                {"ordered_qty", ordered_qty},
                {"received_qty", received_qty},
                {"size_label", key.second}};
  };
  Json lines = Json::array();
  // Ordered keys come first, in row order, with 0 where nothing arrived.
  for (const auto& [key, qty] : ordered) {
    const int64_t* got = received_of(key);
    lines.push_back(line(key, qty, got ? *got : 0));
  }
  for (const auto& [key, qty] : received) {
    // Pieces received under a key that was not ordered still get a line: 4 such pieces show as
    // ordered 0, received 4, after the ordered lines.
    bool ordered_key = std::any_of(ordered.begin(), ordered.end(),
                                   [&](const auto& entry) { return entry.first == key; });
    if (!ordered_key) lines.push_back(line(key, 0, qty));
  }
  return Json{{"actor_user_id", rfq::or_null(receipt->actor_user_id)},
              {"created_at", receipt->created_at},
              {"id", receipt->id},
              {"lines", std::move(lines)},
              {"order_no", order.order_no},
              {"ordered_total", receipt->ordered_total},
              {"production_order_id", order_id},
              {"received_total", receipt->received_total},
              {"shortfall", shortfall(receipt->ordered_total, receipt->received_total)}};
}

ApiReply handle_get_production_orders_receipt(CoreState& core, std::string_view id_segment) {
  auto view = build_production_receipt_view(core.db, parse_path_id(id_segment));
  if (!view) {
    throw CoreError::refusal(
        CoreErrorKind::NotFound,
        "this order has no stock receipt — a receipt is recorded when the order completes");
  }
  return ApiReply{200, Json{{"receipt", std::move(*view)}}};
}

}  // namespace loomaris::production
