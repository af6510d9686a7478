/*
 * Turns a stored cost sheet into its JSON reply. A document is gathered first, from the sheet row,
 * its lines and a stale check made at that moment, and one writer then prints it, whether the
 * caller wants text or a tree, so both forms carry the same keys. The reply builders load the
 * sheet again by its id, so whatever a caller has written on the same connection beforehand is
 * what the reply shows.
 */
#include "costing/sheet_json.hpp"

namespace loomaris::costing {

// The sheet is taken by value and moved into the document last: the stale check and the line query
// still need its fields, so moving it earlier would leave them reading a moved-from object.
CostSheetDocument load_cost_sheet_document(db::Connection& db, CostSheet sheet) {
  CostSheetDocument doc;
  doc.stale = cost_sheet_stale_reason(db, sheet);
  doc.lines = list_cost_lines(db, sheet.id);
  doc.sheet = std::move(sheet);
  return doc;
}

// Keys are written in alphabetical order, here and in the sheet writer below, so a new field has
// its place by name.
void write_cost_line(json::StreamWriter& out, const CostLine& l) {
  out.begin_object();
  out.key("amount_minor").value(l.amount_minor);
  out.key("bom_line_code").value(l.bom_line_code);
  out.key("bom_line_id").value(l.bom_line_id);
  out.key("consumption").value(l.consumption);
  out.key("cost_sheet_id").value(l.cost_sheet_id);
  out.key("description").value(l.description);
  out.key("id").value(l.id);
  out.key("line_type").value(l.line_type);
  out.key("sort_order").value(l.sort_order);
  out.key("supplier_name").value(l.supplier_name);
  out.key("unit").value(l.unit);
  out.key("unit_cost_minor").value(l.unit_cost_minor);
  out.key("vendor_id").value(l.vendor_id);
  out.key("wastage_pct").value(l.wastage_pct);
  out.end_object();
}

void write_cost_sheet(json::StreamWriter& out, const CostSheetDocument& doc) {
  const CostSheet& s = doc.sheet;
  out.begin_object();
  out.key("approved_at").value(s.approved_at);
  out.key("approved_by_user_id").value(s.approved_by_user_id);
  out.key("created_at").value(s.created_at);
  out.key("created_by_user_id").value(s.created_by_user_id);
  out.key("currency").value(s.currency);
  out.key("direct_cost_minor").value(s.direct_cost_minor);
  out.key("id").value(s.id);
  out.key("lines").begin_array();
  for (const auto& line : doc.lines) write_cost_line(out, line);
  out.end_array();
  out.key("margin_bps").value(s.margin_bps);
  out.key("moq_per_colour_snapshot").value(s.moq_per_colour_snapshot);
  out.key("overhead_base_per_pc_minor").value(s.overhead_base_per_pc_minor);
  out.key("overhead_base_volume").value(s.overhead_base_volume);
  out.key("overhead_per_pc_minor").value(s.overhead_per_pc_minor);
  out.key("price_factor_bps").value(s.price_factor_bps);
  out.key("quantity_basis").value(s.quantity_basis);
  out.key("sell_through_bps").value(s.sell_through_bps);
  out.key("sheet_no").value(s.sheet_no);
  out.key("source_bom_hash").value(s.source_bom_hash);
  out.key("stale").value(doc.stale.stale);
  out.key("stale_reason").value(doc.stale.reason);
  out.key("status").value(s.status);
  out.key("style_id").value(s.style_id);
  out.key("suggested_price_minor").value(s.suggested_price_minor);
  out.key("target_price_minor").value(s.target_price_minor);
  // The key is left out altogether when there is no note, rather than written as null.
  if (doc.target_price_note) out.key("target_price_note").value(*doc.target_price_note);
  out.key("tech_pack_id").value(s.tech_pack_id);
  out.key("total_cost_per_pc_minor").value(s.total_cost_per_pc_minor);
  out.key("updated_at").value(s.updated_at);
  out.key("user_volume").value(s.user_volume);
  out.key("version_id").value(s.version_id);
  out.end_object();
}

Json cost_sheet_to_json(db::Connection& db, const CostSheet& sheet) {
  // The document takes its own copy of the sheet, so the caller's stays usable.
  return json::tree_of(load_cost_sheet_document(db, sheet), write_cost_sheet);
}

std::optional<std::string> cost_sheet_view(db::Connection& db, int64_t id,
                                           std::optional<std::string> target_price_note) {
  auto sheet = load_cost_sheet(db, id);
  if (!sheet) return std::nullopt;
  CostSheetDocument doc = load_cost_sheet_document(db, std::move(*sheet));
  doc.target_price_note = std::move(target_price_note);
  json::StreamWriter out;
  write_cost_sheet(out, doc);
  return out.take();
}

ApiReply cost_sheet_reply(CoreState& core, int64_t id, uint16_t status,
                          std::optional<std::string> target_price_note) {
  auto view = cost_sheet_view(core.db, id, std::move(target_price_note));
  if (!view) throw CoreError::not_found("cost sheet", id);
  // The view travels as ready text, so the tree member stays an empty Json.
  return ApiReply{status, Json(), std::move(*view)};
}

ApiReply cost_sheet_created_reply(CoreState& core, int64_t id,
                                  std::optional<std::string> target_price_note) {
  return cost_sheet_reply(core, id, 201, std::move(target_price_note));
}

}  // namespace loomaris::costing
