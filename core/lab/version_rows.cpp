/*
 * Loads the content rows of a version, one function per section, each filtered by version id and
 * put in a fixed order. Most loaders build their select from a table definition and let
 * db::read_row fill the record; asset links are mapped by hand because they join a second table.
 * POMs and callouts need a further read for their child rows, which are attached once the parent
 * list is complete. BOM line totals are computed from the line's other fields through
 * BomLineRowTable::finish. An id that names no version gives empty lists.
 */
#include "lab/version_rows.hpp"

#include <cmath>
#include <unordered_map>

#include "lab/section_tables.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::lab {

namespace {

// The positions follow the select in load_version_asset_links: 0 to 4 come from the link row and 5
// to 11 from the asset. A change to that column list must be made here as well.
TechPackAssetLink map_asset_link(const db::Statement& row) {
  TechPackAssetLink l;
  l.id = row.get_int64(0);
  l.asset_id = row.get_int64(1);
  l.role = row.get_text(2);
  l.sort_order = row.get_int64(3);
  l.caption = row.get_opt_text(4);
  l.kind = row.get_text(5);
  l.path = row.get_text(6);
  l.original_name = row.get_opt_text(7);
  l.mime = row.get_opt_text(8);
  l.bytes = row.get_opt_int64(9);
  l.sha256 = row.get_opt_text(10);
  l.job_id = row.get_opt_int64(11);
  return l;
}

}  // namespace

std::vector<Colourway> load_version_colourways(db::Connection& db, int64_t version_id) {
  // The text depends only on the table definition, so it is built on the first call and reused;
  // the id in the ordering settles equal sort_order values.
  static const std::string sql =
      db::select_from<ColourwayRowTable>() + " WHERE version_id = ?1 ORDER BY sort_order, id";
  return db.query_rows(sql, db::read_row<ColourwayRowTable>, version_id);
}

std::vector<Pom> load_version_poms(db::Connection& db, int64_t version_id) {
  // Every POM row is read before any value, so the two queries never interleave.
  static const std::string sql =
      db::select_from<PomRowTable>() + " WHERE version_id = ?1 ORDER BY sort_order, id";
  auto poms = db.query_rows(sql, db::read_row<PomRowTable>, version_id);
  if (poms.empty()) return poms;
  // The values of every POM in one read, each POM's in id order; the columns
  // stand where a failed read names them.
  std::unordered_map<int64_t, Pom*> by_id;
  // The map points into the vector, so poms must not grow or be reordered until the values are
  // attached.
  for (auto& pom : poms) by_id.emplace(pom.id, &pom);
  auto values = db.cached(
      "SELECT v.size_label, v.value, v.display_value, v.pom_id FROM tech_pack_pom_values v JOIN "
      "tech_pack_poms p ON p.id = v.pom_id WHERE p.version_id = ?1 ORDER BY v.pom_id, v.id");
  values.bind(1, version_id);
  while (values.step()) {
    std::string label = values.get_text(0);
    double value = values.get_double(1);
    auto display = values.get_opt_text(2);
    // The join limits the values to POMs of this version, which the first query has read. An id
    // missing from the map would throw std::out_of_range.
    Pom& pom = *by_id.at(values.get_int64(3));
    // A label met twice keeps its later row.
    pom.values[label] = value;
    if (display) pom.display_values[label] = std::move(*display);
  }
  return poms;
}

// Gives none when the consumption or the unit cost is unknown, so an unknown total is not mistaken
// for zero. With 1.5 per piece, 10 percent wastage and a unit cost of 200, the factor is 1.1, the
// quantity 1.65 and the total 330. Rounding happens once, at the end; reordering the
// floating-point steps could change the result for amounts close to a rounding boundary.
std::optional<int64_t> bom_line_total_minor(std::optional<double> consumption_per_pc,
                                            double wastage_pct,
                                            std::optional<int64_t> unit_cost_minor) {
  if (!consumption_per_pc || !unit_cost_minor) return std::nullopt;
  double factor = wastage_pct / 100.0 + 1.0;
  double quantity = factor * *consumption_per_pc;
  double amount = static_cast<double>(*unit_cost_minor) * quantity;
  return text::round_to_i64(amount);
}

// Needs consumption, wastage and unit cost to be filled in already, as the total is taken from
// them.
void BomLineRowTable::finish(BomLine& line) {
  line.line_total_minor =
      bom_line_total_minor(line.consumption_per_pc, line.wastage_pct, line.unit_cost_minor);
}

std::vector<BomLine> load_version_bom_lines(db::Connection& db, int64_t version_id) {
  static const std::string sql =
      db::select_from<BomLineRowTable>() + " WHERE version_id = ?1 ORDER BY sort_order, id";
  return db.query_rows(sql, db::read_row<BomLineRowTable>, version_id);
}

std::vector<ConstructionOp> load_version_construction_ops(db::Connection& db, int64_t version_id) {
  static const std::string sql =
      db::select_from<ConstructionOpRowTable>() + " WHERE version_id = ?1 ORDER BY sort_order, id";
  return db.query_rows(sql, db::read_row<ConstructionOpRowTable>, version_id);
}

std::vector<Callout> load_version_callouts(db::Connection& db, int64_t version_id) {
  static const std::string sql =
      db::select_from<CalloutRowTable>() + " WHERE version_id = ?1 ORDER BY sort_order, id";
  auto callouts = db.query_rows(sql, db::read_row<CalloutRowTable>, version_id);
  for (auto& callout : callouts) {
    // Runs one query per callout, after the callout rows have all been read. The ascending order
    // is relied on by copied_content, which keeps it when it replaces the ids.
    callout.bom_line_ids = db.query_rows(
        "SELECT bom_line_id FROM tech_pack_callout_bom_lines WHERE callout_id = ?1 "
        "ORDER BY bom_line_id",
        [](const db::Statement& row) { return row.get_int64(0); }, callout.id);
  }
  return callouts;
}

std::vector<ArtworkPlacement> load_version_artwork(db::Connection& db, int64_t version_id) {
  // Artwork is ordered by id alone, so placements come in id order with no separate sort position.
  static const std::string sql =
      db::select_from<ArtworkRowTable>() + " WHERE version_id = ?1 ORDER BY id";
  return db.query_rows(sql, db::read_row<ArtworkRowTable>, version_id);
}

std::vector<QcCheckpoint> load_version_qc_checkpoints(db::Connection& db, int64_t version_id) {
  static const std::string sql =
      db::select_from<QcCheckpointRowTable>() + " WHERE version_id = ?1 ORDER BY sort_order, id";
  return db.query_rows(sql, db::read_row<QcCheckpointRowTable>, version_id);
}

std::vector<LabTest> load_version_lab_tests(db::Connection& db, int64_t version_id) {
  static const std::string sql =
      db::select_from<LabTestRowTable>() + " WHERE version_id = ?1 ORDER BY sort_order, id";
  return db.query_rows(sql, db::read_row<LabTestRowTable>, version_id);
}

std::vector<TechPackSignOff> load_version_sign_offs(db::Connection& db, int64_t version_id) {
  static const std::string sql =
      db::select_from<SignOffRowTable>() + " WHERE version_id = ?1 ORDER BY id";
  return db.query_rows(sql, db::read_row<SignOffRowTable>, version_id);
}

std::vector<ScheduleMilestone> load_version_sample_schedule(db::Connection& db,
                                                            int64_t version_id) {
  static const std::string sql = db::select_from<ScheduleMilestoneRowTable>() +
                                 " WHERE version_id = ?1 ORDER BY sort_order, id";
  return db.query_rows(sql, db::read_row<ScheduleMilestoneRowTable>, version_id);
}

std::vector<TechPackAssetLink> load_version_asset_links(db::Connection& db, int64_t version_id) {
  // The inner join leaves out a link whose asset row does not exist. Both tables have an id, and
  // the one selected first is the link's, while asset_id names the asset.
  return db.query_rows(
      "SELECT l.id, l.asset_id, l.role, l.sort_order, l.caption, a.kind, a.path, "
      "a.original_name, a.mime, a.bytes, a.sha256, a.job_id FROM tech_pack_assets l "
      "JOIN assets a ON a.id = l.asset_id WHERE l.version_id = ?1 ORDER BY l.sort_order, l.id",
      map_asset_link, version_id);
}

}  // namespace loomaris::lab
