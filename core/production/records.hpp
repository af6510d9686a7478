// Production orders as stored: the order, its quantity grid, its milestone
// timeline and its quality checks, each described once (db/record_table.hpp),
// with the loaders every production request shares and their JSON forms.
// Nothing deletes a production row.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json_value.hpp"
#include "db/record_table.hpp"
#include "db/sqlite.hpp"

namespace loomaris::production {

// One row of production_orders. A member is optional exactly where its column allows NULL, so a
// missing value stays apart from 0 or an empty text.
struct ProductionOrder {
  int64_t id = 0;
  // Unique across orders; refusals and audit rows name the order by it.
  std::string order_no;
  std::optional<int64_t> rfq_packet_id;
  // None for an order without an RFQ recipient; otherwise the recipient can have one order of each
  // order_kind. The transition handler also uses it to tell whether the order is linked to a
  // service job.
  std::optional<int64_t> rfq_recipient_id;
  int64_t style_id = 0;
  int64_t tech_pack_id = 0;
  // The version of tech_pack_id the order works from. A version move replaces it together with the
  // colourway ids of the quantity rows, because those ids are looked up in the version's snapshot.
  int64_t version_id = 0;
  std::optional<int64_t> cost_sheet_id;
  int64_t vendor_id = 0;
  std::string order_kind;
  // The column accepts any text, so the transition handler checks both the word and the move
  // before it writes.
  std::string status;
  int64_t quantity_total = 0;
  std::optional<int64_t> unit_cost_minor;
  std::optional<std::string> unit_cost_source;
  std::optional<std::string> currency;
  std::optional<int64_t> agreed_total_minor;
  std::optional<std::string> due_date;
  std::optional<std::string> showroom_date;
  std::optional<int64_t> created_by_user_id;
  std::string created_at;
  // The column default fills this on insert only; an UPDATE has to set it itself, as the version
  // move does.
  std::string updated_at;
};

// Pairs each column of production_orders with its member. The SELECT, the row reader and the JSON
// object all work from this list, so a member added to the struct alone is neither read nor shown.
struct ProductionOrderTable {
  using Record = ProductionOrder;
  static constexpr std::string_view table = "production_orders";
  static constexpr auto fields = std::tuple{
      db::field("id", &ProductionOrder::id),
      db::field("order_no", &ProductionOrder::order_no),
      db::field("rfq_packet_id", &ProductionOrder::rfq_packet_id),
      db::field("rfq_recipient_id", &ProductionOrder::rfq_recipient_id),
      db::field("style_id", &ProductionOrder::style_id),
      db::field("tech_pack_id", &ProductionOrder::tech_pack_id),
      db::field("version_id", &ProductionOrder::version_id),
      db::field("cost_sheet_id", &ProductionOrder::cost_sheet_id),
      db::field("vendor_id", &ProductionOrder::vendor_id),
      db::field("order_kind", &ProductionOrder::order_kind),
      db::field("status", &ProductionOrder::status),
      db::field("quantity_total", &ProductionOrder::quantity_total),
      db::field("unit_cost_minor", &ProductionOrder::unit_cost_minor),
      db::field("unit_cost_source", &ProductionOrder::unit_cost_source),
      db::field("currency", &ProductionOrder::currency),
      db::field("agreed_total_minor", &ProductionOrder::agreed_total_minor),
      db::field("due_date", &ProductionOrder::due_date),
      db::field("showroom_date", &ProductionOrder::showroom_date),
      db::field("created_by_user_id", &ProductionOrder::created_by_user_id),
      db::field("created_at", &ProductionOrder::created_at),
      db::field("updated_at", &ProductionOrder::updated_at),
  };
};

// One cell of an order's quantity grid, given by a colourway and a size.
struct ProductionQuantity {
  int64_t id = 0;
  int64_t production_order_id = 0;
  // None when the row is tied to no colourway; a version move then leaves the row as it is and
  // checks the size alone.
  std::optional<int64_t> colourway_id;
  // Compared as exact text with the target's size set on a version move, so "M" and "m" differ.
  std::string size_label;
  std::optional<int64_t> ratio;
  int64_t quantity = 0;
  int64_t produced_qty = 0;
};

// The names must match the columns in schema.cpp, and they are also the keys of the quantity
// object, to which colourway_name is added.
struct ProductionQuantityTable {
  using Record = ProductionQuantity;
  static constexpr std::string_view table = "production_quantities";
  static constexpr auto fields = std::tuple{
      db::field("id", &ProductionQuantity::id),
      db::field("production_order_id", &ProductionQuantity::production_order_id),
      db::field("colourway_id", &ProductionQuantity::colourway_id),
      db::field("size_label", &ProductionQuantity::size_label),
      db::field("ratio", &ProductionQuantity::ratio),
      db::field("quantity", &ProductionQuantity::quantity),
      db::field("produced_qty", &ProductionQuantity::produced_qty),
  };
};

// One step of an order's timeline, identified inside the order by milestone_key, which the schema
// keeps unique there.
struct ProductionMilestone {
  int64_t id = 0;
  int64_t production_order_id = 0;
  std::string milestone_key;
  std::string label;
  std::optional<std::string> planned_date;
  std::optional<std::string> actual_date;
  std::string state;
  // Position in the timeline; equal values, such as the default 0, fall back to id order.
  int64_t sort_order = 0;
};

struct ProductionMilestoneTable {
  using Record = ProductionMilestone;
  static constexpr std::string_view table = "production_milestones";
  static constexpr auto fields = std::tuple{
      db::field("id", &ProductionMilestone::id),
      db::field("production_order_id", &ProductionMilestone::production_order_id),
      db::field("milestone_key", &ProductionMilestone::milestone_key),
      db::field("label", &ProductionMilestone::label),
      db::field("planned_date", &ProductionMilestone::planned_date),
      db::field("actual_date", &ProductionMilestone::actual_date),
      db::field("state", &ProductionMilestone::state),
      db::field("sort_order", &ProductionMilestone::sort_order),
  };
};

// What recording a check sets; the table adds the id and created_at.
struct NewQcCheck {
  int64_t production_order_id = 0;
  std::optional<std::string> checkpoint_key;
  std::string stage;
  std::string result;
  std::optional<std::string> aql_level;
  std::optional<std::string> note;
  std::optional<int64_t> checked_by_user_id;
};

// The columns an insert supplies. Leaving out id and created_at lets SQLite assign the one and the
// column default fill the other.
struct NewQcCheckTable {
  using Record = NewQcCheck;
  static constexpr std::string_view table = "production_qc_checks";
  static constexpr auto fields = std::tuple{
      db::field("production_order_id", &NewQcCheck::production_order_id),
      db::field("checkpoint_key", &NewQcCheck::checkpoint_key),
      db::field("stage", &NewQcCheck::stage),
      db::field("result", &NewQcCheck::result),
      db::field("aql_level", &NewQcCheck::aql_level),
      db::field("note", &NewQcCheck::note),
      db::field("checked_by_user_id", &NewQcCheck::checked_by_user_id),
  };
};

// A stored check: what was recorded plus the two values the table filled in.
struct QcCheck : NewQcCheck {
  int64_t id = 0;
  std::string created_at;
};

struct QcCheckTable {
  using Record = QcCheck;
  static constexpr std::string_view table = "production_qc_checks";
  // Puts id before and created_at after the seven recorded columns, nine in all. The shared
  // entries point at NewQcCheck members, which a QcCheck inherits, so a field added to
  // NewQcCheckTable shows up here by itself.
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("id", &QcCheck::id)}, NewQcCheckTable::fields,
                     std::tuple{db::field("created_at", &QcCheck::created_at)});
};

// Colourway id -> name, for the quantity objects.
using ColourwayNames = std::map<int64_t, std::string>;

// None when no order has this id; the caller decides whether that is an error.
std::optional<ProductionOrder> load_production_order(db::Connection& db, int64_t id);
// For a caller that has just written the order. Not found for "production order".
ProductionOrder reload_production_order(db::Connection& db, int64_t id);
// Each filter restricts only when given; newest order first.
std::vector<ProductionOrder> list_production_orders(db::Connection& db,
                                                    std::optional<std::string_view> status,
                                                    std::optional<int64_t> vendor_id,
                                                    std::optional<int64_t> style_id,
                                                    std::optional<int64_t> rfq_recipient_id);
// By colourway_id (rows without one first), then id.
std::vector<ProductionQuantity> load_production_quantities(db::Connection& db, int64_t order_id);
// By sort_order, then id.
std::vector<ProductionMilestone> load_production_milestones(db::Connection& db, int64_t order_id);
// Oldest check first.
std::vector<QcCheck> load_production_qc_checks(db::Connection& db, int64_t order_id);

// The order object: its 21 columns under their names.
Json production_order_to_json(const ProductionOrder& order);
// The quantity object adds `colourway_name` from the map (null when unknown).
Json serialize_production_quantity(const ProductionQuantity& row, const ColourwayNames& names);
// One object per row in the order given, so the sorting done by the loader reaches the reply.
Json production_quantities_to_json(const std::vector<ProductionQuantity>& rows,
                                   const ColourwayNames& names);
Json production_milestones_to_json(const std::vector<ProductionMilestone>& rows);
Json qc_checks_to_json(const std::vector<QcCheck>& rows);

}  // namespace loomaris::production
