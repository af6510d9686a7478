/*
 * Reads cost sheets and their lines from the database into plain records, and holds the rule that
 * only drafts may change. Each loader puts a fixed column list into its query and passes every row
 * to that table's mapper, so a column list and its mapper have to change together. The records are
 * copies: a sheet loaded before an update keeps its old status and figures until it is loaded
 * again.
 */
#include "costing/cost_records.hpp"

#include "text/number_text.hpp"

namespace loomaris::costing {

// Index 0 is the first name in kCostSheetColumns and 25 the last. A name inserted in the middle
// shifts every later index, and a wrong index can still hit a column of the same type, so two
// amounts could trade places without an error.
CostSheet map_cost_sheets_row(const db::Statement& row) {
  CostSheet s;
  s.id = row.get_int64(0);
  s.style_id = row.get_int64(1);
  s.tech_pack_id = row.get_opt_int64(2);
  s.version_id = row.get_opt_int64(3);
  s.sheet_no = row.get_int64(4);
  s.status = row.get_text(5);
  s.currency = row.get_text(6);
  s.quantity_basis = row.get_opt_int64(7);
  s.moq_per_colour_snapshot = row.get_opt_int64(8);
  s.target_price_minor = row.get_opt_int64(9);
  s.direct_cost_minor = row.get_int64(10);
  s.overhead_per_pc_minor = row.get_int64(11);
  s.total_cost_per_pc_minor = row.get_int64(12);
  s.suggested_price_minor = row.get_opt_int64(13);
  s.margin_bps = row.get_opt_int64(14);
  s.overhead_base_per_pc_minor = row.get_opt_int64(15);
  s.overhead_base_volume = row.get_opt_int64(16);
  s.user_volume = row.get_opt_int64(17);
  s.price_factor_bps = row.get_opt_int64(18);
  s.sell_through_bps = row.get_opt_int64(19);
  s.source_bom_hash = row.get_opt_text(20);
  s.created_by_user_id = row.get_opt_int64(21);
  s.created_at = row.get_text(22);
  s.updated_at = row.get_text(23);
  s.approved_by_user_id = row.get_opt_int64(24);
  s.approved_at = row.get_opt_text(25);
  return s;
}

CostLine map_cost_lines_row(const db::Statement& row) {
  CostLine l;
  l.id = row.get_int64(0);
  l.cost_sheet_id = row.get_int64(1);
  l.line_type = row.get_text(2);
  l.description = row.get_text(3);
  l.bom_line_id = row.get_opt_int64(4);
  l.consumption = row.get_opt_double(5);
  l.unit = row.get_opt_text(6);
  l.wastage_pct = row.get_double(7);
  l.unit_cost_minor = row.get_opt_int64(8);
  l.amount_minor = row.get_int64(9);
  l.supplier_name = row.get_opt_text(10);
  l.vendor_id = row.get_opt_int64(11);
  l.sort_order = row.get_int64(12);
  l.bom_line_code = row.get_opt_text(13);
  return l;
}

// For sheet 3 with status approved and done = "edited", the message reads "cost sheet 3 is
// approved — only a draft can be edited".
void require_draft(const CostSheet& sheet, std::string_view done) {
  if (sheet.status == kDraft) return;
  throw CoreError::invalid_transition("cost sheet " + text::int_to_text(sheet.sheet_no) + " is " +
                                      sheet.status + " — only a draft can be " + std::string(done));
}

std::optional<CostSheet> load_cost_sheet(db::Connection& db, int64_t id) {
  static const std::string sql =
      std::string("SELECT ") + kCostSheetColumns + " FROM cost_sheets WHERE id = ?1";
  return db.query_row(sql, map_cost_sheets_row, id);
}

CostSheet require_cost_sheet(db::Connection& db, int64_t id) {
  auto sheet = load_cost_sheet(db, id);
  if (!sheet) throw CoreError::not_found("cost sheet", id);
  // The move takes the strings out of the local optional instead of copying them.
  return std::move(*sheet);
}

std::vector<CostSheet> list_cost_sheets(db::Connection& db, int64_t style_id) {
  static const std::string sql = std::string("SELECT ") + kCostSheetColumns +
                                 " FROM cost_sheets WHERE style_id = ?1 ORDER BY sheet_no, id";
  return db.query_rows(sql, map_cost_sheets_row, style_id);
}

// An unknown sheet gives the same empty list as a sheet without lines. The id settles equal
// sort_order values, so the order is the same on every read.
std::vector<CostLine> list_cost_lines(db::Connection& db, int64_t sheet_id) {
  static const std::string sql =
      std::string("SELECT ") + kCostLineColumns +
      " FROM cost_lines WHERE cost_sheet_id = ?1 ORDER BY sort_order, id";
  return db.query_rows(sql, map_cost_lines_row, sheet_id);
}

}  // namespace loomaris::costing
