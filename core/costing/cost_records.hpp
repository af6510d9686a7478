// Cost sheets and their lines as the loaders hand them out. A sheet costs one
// style in one currency, all its amounts in that currency's minor units; it is
// numbered within its style and is a draft until approved. A line is derived
// from a BOM line when bom_line_id or bom_line_code is set, manual otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"

namespace loomaris::costing {

inline constexpr std::string_view kDraft = "draft";
inline constexpr std::string_view kApproved = "approved";
inline constexpr std::string_view kSuperseded = "superseded";

// One row of cost_sheets, fields in column order.
struct CostSheet {
  int64_t id = 0;
  int64_t style_id = 0;
  std::optional<int64_t> tech_pack_id;
  std::optional<int64_t> version_id;
  int64_t sheet_no = 1;
  std::string status;
  std::string currency;
  std::optional<int64_t> quantity_basis;
  std::optional<int64_t> moq_per_colour_snapshot;
  std::optional<int64_t> target_price_minor;
  int64_t direct_cost_minor = 0;
  int64_t overhead_per_pc_minor = 0;
  int64_t total_cost_per_pc_minor = 0;
  std::optional<int64_t> suggested_price_minor;
  std::optional<int64_t> margin_bps;
  std::optional<int64_t> overhead_base_per_pc_minor;
  std::optional<int64_t> overhead_base_volume;
  std::optional<int64_t> user_volume;
  std::optional<int64_t> price_factor_bps;
  std::optional<int64_t> sell_through_bps;
  std::optional<std::string> source_bom_hash;
  std::optional<int64_t> created_by_user_id;
  std::string created_at;
  std::string updated_at;
  std::optional<int64_t> approved_by_user_id;
  std::optional<std::string> approved_at;
};

// One row of cost_lines; also the key order of a line's JSON form.
struct CostLine {
  int64_t id = 0;
  int64_t cost_sheet_id = 0;
  std::string line_type;
  std::string description;
  std::optional<int64_t> bom_line_id;
  std::optional<std::string> bom_line_code;
  std::optional<double> consumption;
  std::optional<std::string> unit;
  double wastage_pct = 0;
  std::optional<int64_t> unit_cost_minor;
  int64_t amount_minor = 0;
  std::optional<std::string> supplier_name;
  std::optional<int64_t> vendor_id;
  int64_t sort_order = 0;
};

inline constexpr const char* kCostSheetColumns =
    "id, style_id, tech_pack_id, version_id, sheet_no, status, currency, quantity_basis, "
    "moq_per_colour_snapshot, target_price_minor, direct_cost_minor, overhead_per_pc_minor, "
    "total_cost_per_pc_minor, suggested_price_minor, margin_bps, overhead_base_per_pc_minor, "
    "overhead_base_volume, user_volume, price_factor_bps, sell_through_bps, source_bom_hash, "
    "created_by_user_id, created_at, updated_at, approved_by_user_id, approved_at";
// Note bom_line_code last, not where the table has it; map_cost_lines_row reads by position.
inline constexpr const char* kCostLineColumns =
    "id, cost_sheet_id, line_type, description, bom_line_id, consumption, unit, wastage_pct, "
    "unit_cost_minor, amount_minor, supplier_name, vendor_id, sort_order, bom_line_code";

CostSheet map_cost_sheets_row(const db::Statement& row);
CostLine map_cost_lines_row(const db::Statement& row);

// Only a draft is recalculated, edited or approved: otherwise the invalid
// transition "cost sheet {sheet_no} is {status} — only a draft can be {done}".
void require_draft(const CostSheet& sheet, std::string_view done);

// None when there is no such sheet.
std::optional<CostSheet> load_cost_sheet(db::Connection& db, int64_t id);
// Not found for "cost sheet" when there is no such sheet.
CostSheet require_cost_sheet(db::Connection& db, int64_t id);
// The style's sheets by sheet_no (then id).
std::vector<CostSheet> list_cost_sheets(db::Connection& db, int64_t style_id);
// The sheet's lines by sort_order, then id.
std::vector<CostLine> list_cost_lines(db::Connection& db, int64_t sheet_id);

}  // namespace loomaris::costing
