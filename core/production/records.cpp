/*
 * Reads production orders and their child rows from SQLite and turns them into JSON. The record
 * tables in records.hpp supply the column list, the row reader and the object keys alike, so the
 * SQL here adds just the filter and the sorting. An order is read by its id or through filters,
 * its quantities, milestones and checks by the order's id. Nothing here writes or opens a
 * transaction.
 */
#include "production/records.hpp"

#include "base/core_error.hpp"

namespace loomaris::production {

std::optional<ProductionOrder> load_production_order(db::Connection& db, int64_t id) {
  // Built once, on the first call, and reused by later ones, since the text depends on no
  // argument.
  static const std::string sql = db::select_from<ProductionOrderTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<ProductionOrderTable>, id);
}

ProductionOrder reload_production_order(db::Connection& db, int64_t id) {
  auto order = load_production_order(db, id);
  if (!order) throw CoreError::not_found("production order", id);
  // The order sits inside the optional, so without the move it would be copied out.
  return std::move(*order);
}

std::vector<ProductionOrder> list_production_orders(db::Connection& db,
                                                    std::optional<std::string_view> status,
                                                    std::optional<int64_t> vendor_id,
                                                    std::optional<int64_t> style_id,
                                                    std::optional<int64_t> rfq_recipient_id) {
  // Each numbered parameter is bound once and used twice: a filter that is none binds NULL and
  // makes its own clause true. With status "placed" and the rest none, only the status comparison
  // restricts.
  static const std::string sql =
      db::select_from<ProductionOrderTable>() +
      " WHERE (?1 IS NULL OR status = ?1) AND (?2 IS NULL OR vendor_id = ?2) AND (?3 IS NULL OR "
      "style_id = ?3) AND (?4 IS NULL OR rfq_recipient_id = ?4) ORDER BY id DESC";
  return db.query_rows(sql, db::read_row<ProductionOrderTable>, status, vendor_id, style_id,
                       rfq_recipient_id);
}

std::vector<ProductionQuantity> load_production_quantities(db::Connection& db, int64_t order_id) {
  // SQLite sorts NULL before numbers, which puts rows without a colourway first; id settles the
  // order inside a colourway.
  static const std::string sql = db::select_from<ProductionQuantityTable>() +
                                 " WHERE production_order_id = ?1 ORDER BY colourway_id, id";
  return db.query_rows(sql, db::read_row<ProductionQuantityTable>, order_id);
}

std::vector<ProductionMilestone> load_production_milestones(db::Connection& db, int64_t order_id) {
  static const std::string sql = db::select_from<ProductionMilestoneTable>() +
                                 " WHERE production_order_id = ?1 ORDER BY sort_order, id";
  return db.query_rows(sql, db::read_row<ProductionMilestoneTable>, order_id);
}

std::vector<QcCheck> load_production_qc_checks(db::Connection& db, int64_t order_id) {
  static const std::string sql =
      db::select_from<QcCheckTable>() + " WHERE production_order_id = ?1 ORDER BY id";
  return db.query_rows(sql, db::read_row<QcCheckTable>, order_id);
}

Json production_order_to_json(const ProductionOrder& order) {
  return db::to_json<ProductionOrderTable>(order);
}

Json serialize_production_quantity(const ProductionQuantity& row, const ColourwayNames& names) {
  Json out = db::to_json<ProductionQuantityTable>(row);
  // Stays null both for a row without a colourway and for an id the map lacks, so the key is
  // present either way.
  Json name(nullptr);
  if (row.colourway_id) {
    if (auto it = names.find(*row.colourway_id); it != names.end()) name = it->second;
  }
  out["colourway_name"] = std::move(name);
  return out;
}

Json production_quantities_to_json(const std::vector<ProductionQuantity>& rows,
                                   const ColourwayNames& names) {
  // Starting from an array makes an order without rows give [] rather than null.
  Json out = Json::array();
  for (const auto& row : rows) out.push_back(serialize_production_quantity(row, names));
  return out;
}

Json production_milestones_to_json(const std::vector<ProductionMilestone>& rows) {
  Json out = Json::array();
  for (const auto& row : rows) out.push_back(db::to_json<ProductionMilestoneTable>(row));
  return out;
}

Json qc_checks_to_json(const std::vector<QcCheck>& rows) {
  Json out = Json::array();
  for (const auto& row : rows) out.push_back(db::to_json<QcCheckTable>(row));
  return out;
}

}  // namespace loomaris::production
