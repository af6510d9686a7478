/*
 * Stores new production orders with their quantity rows and milestones, and keeps the order's
 * totals in step with those rows. insert_production_order drives the work: it takes a number and
 * today's date, then in one transaction writes the order, its quantities and its planned
 * milestones, and finally the totals. The totals are worked out from the stored rows, so that step
 * has to come after the quantities. Milestone dates come from plan_milestones, which needs no
 * database.
 */
#include "production/order_store.hpp"

#include <algorithm>
#include <tuple>

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "base/value_bounds.hpp"
#include "db/db_clock.hpp"
#include "db/record_table.hpp"
#include "production/records.hpp"
#include "seasons/styles.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris::production {

namespace {

// Lists the columns filled from NewOrder. The order number, status and totals are absent because
// insert_order_row writes those itself; naming them here too would put them in the INSERT twice.
struct NewOrderTable {
  using Record = NewOrder;
  static constexpr std::string_view table = "production_orders";
  static constexpr auto fields = std::tuple{
      db::field("rfq_packet_id", &NewOrder::rfq_packet_id),
      db::field("rfq_recipient_id", &NewOrder::rfq_recipient_id),
      db::field("style_id", &NewOrder::style_id),
      db::field("tech_pack_id", &NewOrder::tech_pack_id),
      db::field("version_id", &NewOrder::version_id),
      db::field("cost_sheet_id", &NewOrder::cost_sheet_id),
      db::field("vendor_id", &NewOrder::vendor_id),
      db::field("order_kind", &NewOrder::order_kind),
      db::field("unit_cost_minor", &NewOrder::unit_cost_minor),
      db::field("unit_cost_source", &NewOrder::unit_cost_source),
      db::field("currency", &NewOrder::currency),
      db::field("due_date", &NewOrder::due_date),
      db::field("showroom_date", &NewOrder::showroom_date),
      db::field("created_by_user_id", &NewOrder::created_by_user_id),
  };
};

struct MilestoneInsert {
  int64_t production_order_id = 0;
  std::string milestone_key;
  std::string label;
  std::optional<std::string> planned_date;
  int64_t sort_order = 0;
};

struct MilestoneInsertTable {
  using Record = MilestoneInsert;
  static constexpr std::string_view table = "production_milestones";
  static constexpr auto fields = std::tuple{
      db::field("production_order_id", &MilestoneInsert::production_order_id),
      db::field("milestone_key", &MilestoneInsert::milestone_key),
      db::field("label", &MilestoneInsert::label),
      db::field("planned_date", &MilestoneInsert::planned_date),
      db::field("sort_order", &MilestoneInsert::sort_order),
  };
};

// The order starts placed with no totals; recompute_production_totals sets them.
int64_t insert_order_row(db::Connection& db, const std::string& order_no, const NewOrder& order) {
  // Parameter 1 is the order number and the columns of NewOrderTable follow from 2, so its 14
  // fields take ?2 to ?15. The bind_columns call below must start at the same 2, or values land in
  // the wrong columns.
  static const std::string sql = [] {
    std::string sql =
        "INSERT INTO production_orders (order_no, status, quantity_total, "
        "agreed_total_minor, " +
        db::column_list<NewOrderTable>() + ") VALUES (?1, 'placed', 0, NULL";
    const int count = static_cast<int>(db::column_names<NewOrderTable>().size());
    for (const auto& mark : db::sql_placeholders(2, count + 1)) sql += ", " + mark;
    return sql + ")";
  }();
  db::Statement st = db.cached(sql);
  st.bind(1, order_no);
  db::bind_columns<NewOrderTable>(st, 2, order);
  st.run();
  return db.last_insert_rowid();
}

void insert_quantity_row(db::Connection& db, int64_t order_id, const OrderQuantityRow& row) {
  db.execute(
      "INSERT INTO production_quantities (production_order_id, colourway_id, size_label, ratio, "
      "quantity) VALUES (?1, ?2, ?3, ?4, ?5)",
      order_id, row.colourway_id, row.size_label, row.ratio, row.quantity);
}

// The eight steps in timeline order. The steps between placing and delivery
// stand a number of days before the base date; the first and the last have
// their own rules (plan_milestones).
struct PlanStep {
  std::string_view key;
  std::string_view label;
  int64_t days_before_base;
};

// Position matters: plan_milestones uses the same index for the plan and this table, and the index
// is stored as sort_order. The zeros on the first and last steps are not used for dates.
constexpr PlanStep kPlanSteps[] = {
    {"order_placed", "Order placed", 0}, {"fabric_in", "Fabric in", 21},
    {"cutting", "Cutting", 14},          {"sewing", "Sewing", 10},
    {"finishing", "Finishing", 5},       {"qc", "QC", 3},
    {"packing", "Packing", 2},           {"delivery", "Delivery", 0},
};

}  // namespace

// The number counts the orders of all styles, not just this one: with 41 orders stored, a style
// coded AB12 gets AB12-PO-42. If style 7 is not found, the number is style-7-PO-42.
std::string next_production_order_no(db::Connection& db, int64_t style_id) {
  auto style = seasons::get_style(db, style_id);
  std::string code = style ? style->code : "style-" + text::int_to_text(style_id);
  int64_t n = db.query_int64("SELECT count(*) FROM production_orders") + 1;
  return code + "-PO-" + text::int_to_text(n);
}

bool is_milestone_key(std::string_view key) {
  return std::any_of(std::begin(kPlanSteps), std::end(kPlanSteps),
                     [&](const PlanStep& step) { return step.key == key; });
}

std::string milestone_key_list() {
  std::string out;
  for (const auto& step : kPlanSteps) {
    if (!out.empty()) out += ", ";
    out += step.key;
  }
  return out;
}

std::vector<PlannedMilestone> plan_milestones(std::string_view today,
                                              const std::optional<std::string>& due_date,
                                              const std::optional<std::string>& showroom_date) {
  // The showroom date takes precedence over the due date as the base. With neither, only the first
  // step gets a date.
  const std::optional<std::string>& base = showroom_date ? showroom_date : due_date;
  std::vector<PlannedMilestone> plan;
  for (const PlanStep& step : kPlanSteps) plan.push_back({step.key, step.label, std::nullopt});
  plan.front().planned_date = std::string(today);
  // Skips the first and last steps. For a base of 2025-03-31, fabric_in falls on 2025-03-10 (21
  // days before) and qc on 2025-03-28 (3 days before). A base that cannot be read leaves these
  // dates empty.
  for (size_t i = 1; base && i + 1 < plan.size(); ++i) {
    plan[i].planned_date = add_days_to_date(*base, -kPlanSteps[i].days_before_base);
  }
  // Delivery stands on the due date as given; without one, on the base date read back.
  plan.back().planned_date = due_date ? due_date : base ? add_days_to_date(*base, 0) : std::nullopt;
  return plan;
}

int64_t insert_production_order(db::Connection& db, const NewOrder& order,
                                const std::vector<OrderQuantityRow>& rows) {
  // The number is taken before the new row exists, so the count behind it does not include this
  // order.
  const std::string order_no = next_production_order_no(db, order.style_id);
  const std::string today = db::db_today(db);
  db::Transaction tx(db);
  const int64_t id = insert_order_row(db, order_no, order);
  for (const auto& row : rows) insert_quantity_row(db, id, row);
  const auto plan = plan_milestones(today, order.due_date, order.showroom_date);
  for (size_t i = 0; i < plan.size(); ++i) {
    db::insert_row<MilestoneInsertTable>(
        db, MilestoneInsert{id, std::string(plan[i].key), std::string(plan[i].label),
                            plan[i].planned_date, static_cast<int64_t>(i)});
  }
  // Inside the transaction: an order whose totals fail is not stored.
  recompute_production_totals(db, id);
  tx.commit();
  return id;
}

void check_agreed_total(int64_t pieces, std::optional<int64_t> unit_cost_minor,
                        std::string_view what) {
  // The amount returned is dropped; the call matters only for what it refuses. Without a unit cost
  // there is no agreed total to check.
  if (unit_cost_minor) money_for_pieces(pieces, *unit_cost_minor, what);
}

int64_t sum_of_quantities(const std::vector<OrderQuantityRow>& rows) {
  int64_t pieces = 0;
  // A sum too large for 64 bits stays at the limit instead of wrapping to a negative count that
  // could slip past an upper bound.
  for (const OrderQuantityRow& row : rows) pieces = text::saturating_add(pieces, row.quantity);
  return pieces;
}

// Works from the stored rows and the stored unit cost rather than from a difference, so running it
// again gives the same totals. Call it after a change to either.
void recompute_production_totals(db::Connection& db, int64_t order_id) {
  ProductionOrder order = reload_production_order(db, order_id);
  // COALESCE turns the null sum of an order without rows into 0.
  const int64_t total = db.query_int64(
      "SELECT COALESCE(held_sum(quantity), 0) FROM production_quantities "
      "WHERE production_order_id = ?1",
      order_id);
  std::optional<int64_t> agreed;
  // Without a unit cost the agreed total is stored as null, not 0, which keeps "no price yet"
  // apart from a price of nothing. 120 pieces at 450 give 54000.
  if (order.unit_cost_minor) agreed = text::saturating_mul(total, *order.unit_cost_minor);
  db.execute(
      "UPDATE production_orders SET quantity_total = ?1, agreed_total_minor = ?2, updated_at = "
      "datetime('now') WHERE id = ?3",
      total, agreed, order_id);
}

// Returns a plain date, dropping any time of day in the input. Text that cannot be read, or a
// shift that overflows, gives nullopt instead of an error.
std::optional<std::string> add_days_to_date(std::string_view date, int64_t days) {
  auto seconds = parse_iso_datetime_secs(date);
  if (!seconds) return std::nullopt;
  int64_t shift = 0;
  int64_t moved = 0;
  if (__builtin_mul_overflow(days, int64_t{86400}, &shift) ||
      __builtin_add_overflow(*seconds, shift, &moved)) {
    return std::nullopt;
  }
  int64_t day = moved / 86400;
  // Integer division rounds toward zero, so moments before 1970 need a step down. For moved =
  // -3600 the division gives day 0 and the remainder is negative, so the day becomes -1, which is
  // 1969-12-31. An exact -86400 leaves no remainder and stays at -1.
  if (moved % 86400 < 0) --day;
  return format_iso_date(civil_from_days(day));
}

// The season is taken by value, so moving the date out empties only this copy.
std::optional<std::string> take_season_showroom_date(seasons::Season season) {
  return std::move(season.showroom_date);
}

}  // namespace loomaris::production
