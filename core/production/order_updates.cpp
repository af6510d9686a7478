/*
 * Applies a request's edits to the quantity rows or the milestones of one existing order. Both
 * handlers run through run_update, which turns the body into typed rows, passes them to the
 * matching update function and answers with the order's detail view. Each update function first
 * loads the order and refuses it once it is settled, then checks the whole batch before its first
 * UPDATE. For quantities, the order loaded at the start supplies the status and unit cost that
 * those checks use.
 */
#include "production/order_updates.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "base/request_readers.hpp"
#include "base/value_bounds.hpp"
#include "json/stored_json.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "production/order_status.hpp"
#include "production/order_store.hpp"
#include "production/order_views.hpp"
#include "production/records.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/unicode.hpp"

namespace loomaris::production {

namespace {

using S = ProductionOrderStatus;

// The refusal in check_milestone_row spells these four out again, so a change here needs the same
// change in that text.
constexpr std::array<std::string_view, 4> kMilestoneStates = {"pending", "done", "late", "skipped"};

// The order, refused once it is settled with "order {} is {} — {settled}".
ProductionOrder load_open_order(db::Connection& db, int64_t order_id, std::string_view settled) {
  auto order = load_production_order(db, order_id);
  if (!order) throw CoreError::not_found("production order", order_id);
  refuse_settled_order(order->order_no, order->status, settled);
  // The optional is a local, so moving out of it hands the order over without a copy.
  return std::move(*order);
}

void check_quantity_row(db::Connection& db, const ProductionOrder& order,
                        const QuantityUpdate& row) {
  // Looked up by row id alone, so an id that exists nowhere is not found, while one held by
  // another order reaches the ownership check below.
  auto owner = db.query_row(
      "SELECT production_order_id FROM production_quantities WHERE id = ?1",
      [](const db::Statement& st) { return st.get_int64(0); }, row.id);
  if (!owner) throw CoreError::not_found("production quantity row", row.id);
  // The UPDATEs later filter on the row id alone, so without this check a request for one order
  // could change the pieces of another.
  if (*owner != order.id) {
    throw CoreError::validation("a quantity row belongs to a different order");
  }
  const std::string at = "order " + order.order_no + " is " + order.status + " — ";
  // Presence is tested, not the number: a quantity of 0 is still a change and needs the placed
  // status.
  if (row.quantity) {
    if (order.status != S::placed) {
      throw CoreError::invalid_transition(
          at +
          "ordered quantities can only change while the order is placed, before production "
          "starts");
    }
    if (*row.quantity < 0) throw CoreError::validation("quantity cannot be negative");
  }
  if (row.produced_qty) {
    // A placed order takes both columns, so one row may set quantity and produced_qty together; in
    // in_production or qc_failed only the produced count can change.
    if (order.status != S::placed && order.status != S::in_production &&
        order.status != S::qc_failed) {
      throw CoreError::invalid_transition(at +
                                          "produced counts are entered while production is live");
    }
    if (*row.produced_qty < 0) throw CoreError::validation("produced_qty cannot be negative");
  }
}

// The order's agreed total once the rows' quantities are in, refused before
// they are written when it would pass the money bound. Rows that change no
// ordered quantity leave the total as it is and are not held to it.
void check_updated_agreed_total(db::Connection& db, const ProductionOrder& order,
                                const std::vector<QuantityUpdate>& rows) {
  if (std::none_of(rows.begin(), rows.end(), [](const auto& row) { return row.quantity; })) {
    return;
  }
  // Reads all rows of the order, since those the request leaves out still count. With 100 and 50
  // stored, setting the second to 80 gives 180 pieces to check.
  const auto stored = db.query_rows(
      "SELECT id, quantity FROM production_quantities WHERE production_order_id = ?1",
      [](const db::Statement& st) {
        return std::pair{st.get_int64(0), st.get_int64(1)};
      },
      order.id);
  std::map<int64_t, int64_t> quantities(stored.begin(), stored.end());
  // In request order, as they are written: a row named twice keeps its last.
  for (const auto& row : rows) {
    // Each id was matched to this order by check_quantity_row, so this replaces a stored entry and
    // adds none.
    if (row.quantity) quantities[row.id] = *row.quantity;
  }
  int64_t pieces = 0;
  // A sum that would overflow stays at the 64-bit limit; wrapping could turn a huge order into a
  // small or negative count that passes the bound.
  for (const auto& [id, quantity] : quantities) pieces = text::saturating_add(pieces, quantity);
  check_agreed_total(pieces, order.unit_cost_minor, "the order's quantities × its unit_cost_minor");
}

void check_milestone_row(const MilestoneUpdate& row) {
  if (!is_milestone_key(row.milestone_key)) {
    throw CoreError::validation("unknown milestone " + text::quote_value(row.milestone_key) +
                                " — expected one of: " + milestone_key_list());
  }
  // An absent state passes: the update then derives one from the actual date or keeps the stored
  // one.
  if (row.state && std::find(kMilestoneStates.begin(), kMilestoneStates.end(), *row.state) ==
                       kMilestoneStates.end()) {
    throw CoreError::validation("milestone state must be one of: pending, done, late, skipped");
  }
  const std::pair<std::string_view, const DateChange*> dates[] = {
      {"planned_date", &row.planned_date}, {"actual_date", &row.actual_date}};
  for (const auto& [member, date] : dates) {
    // A date left out and a date being cleared both have no value, so neither is parsed.
    if (date->value && !parse_iso_datetime_secs(*date->value)) {
      throw CoreError::validation(std::string(member) + " must be a date (YYYY-MM-DD), got " +
                                  text::quote_value(*date->value));
    }
  }
}

// The array `member` of the body, each element an object read by `read`.
// Shape refusals are worded whole.
template <typename Read>
auto read_rows(const Json& body, std::string_view member, std::string_view row_name, Read read) {
  auto list = body.find(member);
  // The end test comes first because the end iterator must not be dereferenced; a missing member
  // and one of the wrong type get the same refusal.
  if (list == body.end() || !list->is_array()) {
    throw validation_refusal("field '" + std::string(member) + "' must be an array");
  }
  check_row_bound(member, list->size());
  // The element type is whatever `read` returns, which lets one function serve both requests.
  std::vector<std::invoke_result_t<Read&, const Json&>> rows;
  for (const Json& element : *list) {
    if (!element.is_object()) {
      throw validation_refusal("each " + std::string(row_name) + " row must be an object");
    }
    rows.push_back(read(element));
  }
  return rows;
}

QuantityUpdate read_quantity_update(const Json& row) {
  // Braces evaluate left to right, so when several fields are bad the refusal names the id first.
  return QuantityUpdate{require_int_field(row, "id"), optional_pieces_field(row, "quantity"),
                        optional_pieces_field(row, "produced_qty")};
}

// A text sets, null clears, anything else (or nothing) leaves the date.
DateChange read_date_change(const Json& row, std::string_view member) {
  auto it = row.find(member);
  if (it == row.end()) return {};
  // Given without a value is what makes the UPDATE write NULL; the default DateChange above keeps
  // the column.
  if (it->is_null()) return DateChange{true, std::nullopt};
  if (it->is_string()) return DateChange{true, it->get<std::string>()};
  return {};
}

MilestoneUpdate read_milestone_update(const Json& row) {
  // Whether the key, the state and the dates are acceptable is decided later, in
  // check_milestone_row.
  return MilestoneUpdate{require_text_field(row, "milestone_key"), json::get_string(row, "state"),
                         read_date_change(row, "planned_date"),
                         read_date_change(row, "actual_date")};
}

// Both requests: the id, the guard, the module switch, the body and its rows
// (all read before anything is written), then `apply` and the detail view in
// one transaction.
template <typename Read, typename Apply>
ApiReply run_update(CoreState& core, std::string_view id_segment, const std::optional<Json>& body,
                    std::string_view member, std::string_view row_name, Read read, Apply apply) {
  const int64_t id = parse_path_id(id_segment);
  people::check_production_edit(core.db, body);
  people::require_module_on(core, "production");
  auto rows = read_rows(require_body_object(body), member, row_name, read);
  return db::in_one_transaction(core.db, [&] {
    apply(core.db, id, rows);
    // Read after the rows are written and in the same transaction, so the reply shows the order as
    // this update left it.
    return respond_with_production_order(core, id, 200);
  });
}

}  // namespace

void update_production_quantities(db::Connection& db, int64_t order_id,
                                  const std::vector<QuantityUpdate>& rows) {
  const ProductionOrder order = load_open_order(db, order_id, "its quantities are a record now");
  for (const auto& row : rows) check_quantity_row(db, order, row);
  // Runs after the row checks because it relies on them: by now the ids belong to this order and
  // no quantity is negative.
  check_updated_agreed_total(db, order, rows);

  db::Transaction tx(db);
  // Written in request order, so a repeated id ends with its last value, the one the agreed total
  // was checked with.
  for (const auto& row : rows) {
    if (row.quantity) {
      db.execute("UPDATE production_quantities SET quantity = ?1 WHERE id = ?2", *row.quantity,
                 row.id);
    }
    if (row.produced_qty) {
      db.execute("UPDATE production_quantities SET produced_qty = ?1 WHERE id = ?2",
                 *row.produced_qty, row.id);
    }
  }
  // Inside the transaction: rows whose totals fail are not kept.
  recompute_production_totals(db, order_id);
  tx.commit();
}

void update_production_milestones(db::Connection& db, int64_t order_id,
                                  const std::vector<MilestoneUpdate>& rows) {
  // Called for its refusals alone; the returned order is not needed here.
  load_open_order(db, order_id, "its timeline is a record now");
  for (const auto& row : rows) check_milestone_row(row);

  db::Transaction tx(db);
  for (const auto& row : rows) {
    std::optional<std::string> state = row.state;
    // An actual date sent without a state marks the step done, while the same date sent with
    // "late" stays late. Clearing the actual date does not reopen the step: its state is kept.
    if (!state && row.actual_date.given && row.actual_date.value) state = "done";
    // ?1 and ?3 carry the given flags, because a NULL date alone could not tell clearing from
    // leaving. The state has no such flag: a NULL ?5 keeps the stored one, so a request can
    // replace a state but not clear it.
    db.execute(
        "UPDATE production_milestones SET planned_date = CASE WHEN ?1 THEN ?2 ELSE planned_date "
        "END, actual_date = CASE WHEN ?3 THEN ?4 ELSE actual_date END, state = COALESCE(?5, "
        "state) WHERE production_order_id = ?6 AND milestone_key = ?7",
        int64_t{row.planned_date.given}, row.planned_date.value, int64_t{row.actual_date.given},
        row.actual_date.value, state, order_id, row.milestone_key);
  }
  // Stands outside the loop, so the timestamp moves even when no row matched a milestone or the
  // batch is empty.
  db.execute("UPDATE production_orders SET updated_at = datetime('now') WHERE id = ?1", order_id);
  tx.commit();
}

ApiReply handle_post_production_orders_quantities(CoreState& core, std::string_view id_segment,
                                                  const std::optional<Json>& body) {
  // The two names shape the refusals: "field 'quantities' must be an array" for the list, "each
  // quantity row must be an object" for an element.
  return run_update(core, id_segment, body, "quantities", "quantity", read_quantity_update,
                    update_production_quantities);
}

ApiReply handle_post_production_orders_milestones(CoreState& core, std::string_view id_segment,
                                                  const std::optional<Json>& body) {
  return run_update(core, id_segment, body, "milestones", "milestone", read_milestone_update,
                    update_production_milestones);
}

}  // namespace loomaris::production
