// Storing a new production order: its number, its eight-step milestone plan,
// the one transaction that writes the order with its quantity rows and
// milestones, and the order totals (also recomputed when quantities change).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "production/order_quantities.hpp"
#include "seasons/seasons.hpp"

namespace loomaris::production {

// What an order is placed with; the store adds its number, status and totals.
struct NewOrder {
  std::optional<int64_t> rfq_packet_id;
  std::optional<int64_t> rfq_recipient_id;
  int64_t style_id = 0;
  int64_t tech_pack_id = 0;
  int64_t version_id = 0;
  std::optional<int64_t> cost_sheet_id;
  int64_t vendor_id = 0;
  std::string order_kind;
  std::optional<int64_t> unit_cost_minor;
  std::optional<std::string> unit_cost_source;
  std::optional<std::string> currency;
  std::optional<std::string> due_date;
  std::optional<std::string> showroom_date;
  std::optional<int64_t> created_by_user_id;
};

// One planned step of the timeline.
struct PlannedMilestone {
  std::string_view key;
  std::string_view label;
  std::optional<std::string> planned_date;
};

// "{style code}-PO-{n}", n the count of all orders plus one; "style-{id}" for a missing style.
std::string next_production_order_no(db::Connection& db, int64_t style_id);

// One of the eight milestone keys, exactly.
bool is_milestone_key(std::string_view key);
// The eight keys in timeline order joined by ", ".
std::string milestone_key_list();

// The eight steps: placed today, then counting back from the showroom date
// (else the due date), delivery on the due date (else that base date).
std::vector<PlannedMilestone> plan_milestones(std::string_view today,
                                              const std::optional<std::string>& due_date,
                                              const std::optional<std::string>& showroom_date);

// Stores the order, its rows and its milestones, and sets its totals, in one
// transaction: a failure leaves no row of it. The values are stored as given.
int64_t insert_production_order(db::Connection& db, const NewOrder& order,
                                const std::vector<OrderQuantityRow>& rows);

// Refuses, before anything is written, an order whose agreed total (`pieces`
// at `unit_cost_minor` a piece) would pass the money bound, named by what the
// request sent (`what`: "quantity_total × unit_cost_minor"). An order without
// a unit cost has no agreed total to refuse.
void check_agreed_total(int64_t pieces, std::optional<int64_t> unit_cost_minor,
                        std::string_view what);
// The pieces of the rows, held at the 64-bit limit as the stored total is.
int64_t sum_of_quantities(const std::vector<OrderQuantityRow>& rows);

// quantity_total from the rows; agreed_total_minor that times the unit cost
// (held at the 64-bit limits; NULL without a unit cost). Not found for "production order".
void recompute_production_totals(db::Connection& db, int64_t order_id);

// A date (a time of day after it is carried along) moved by `days`, YYYY-MM-DD; none
// when the text does not read as a date.
std::optional<std::string> add_days_to_date(std::string_view date, int64_t days);
std::optional<std::string> take_season_showroom_date(seasons::Season season);

}  // namespace loomaris::production
