/*
 * Reads pack and version rows into records, looked up by id, style, design job or owning pack. The
 * SELECT text and the row mapping both come from the descriptions in lab/pack_tables.hpp, so
 * columns and fields stay in the same order. Single-row loaders give an empty optional when
 * nothing matches; require_tech_pack turns that into a not-found error for callers that cannot go
 * on without the pack.
 */
#include "lab/packs.hpp"

#include "lab/pack_tables.hpp"
#include "lab/stored_columns.hpp"

#include "base/core_error.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"

namespace loomaris::lab {

// The id is taken from its place in the table's own column list, so this reader fits only rows
// selected with that list from column 0.
std::vector<std::string> read_pack_size_set(const db::Statement& row, int column) {
  constexpr int id = static_cast<int>(db::column_position<TechPackTable>("id"));
  return read_text_list_column({"tech pack", row.get_int64(id), "size_set_json"},
                               row.get_text(column));
}

std::vector<std::string> read_version_size_set(const db::Statement& row, int column) {
  constexpr int id = static_cast<int>(db::column_position<TechPackVersionTable>("id"));
  return read_text_list_column({"tech pack version", row.get_int64(id), "size_set_json"},
                               row.get_text(column));
}

Json read_pack_document(const db::Statement& row, int column) {
  return json::parse_text(row.get_text(column));
}

namespace {

// The trailing space lets each loader append its WHERE clause directly.
const std::string kSelectPack = db::select_from<TechPackTable>() + " ";
const std::string kSelectVersion = db::select_from<TechPackVersionTable>() + " ";

}  // namespace

// Labels S and M give ["S","M"]; an empty list gives [].
std::string size_set_to_json(const std::vector<std::string>& labels) {
  std::string out = "[";
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i) out += ',';
    json::append_string_literal(out, labels[i]);
  }
  out += ']';
  return out;
}

std::optional<TechPack> load_tech_pack(db::Connection& db, int64_t pack_id) {
  return db.query_row(kSelectPack + "WHERE id = ?1", db::read_row<TechPackTable>, pack_id);
}

std::optional<TechPack> load_tech_pack_by_style(db::Connection& db, int64_t style_id) {
  return db.query_row(kSelectPack + "WHERE style_id = ?1", db::read_row<TechPackTable>, style_id);
}

std::optional<TechPack> load_tech_pack_by_design_job(db::Connection& db, int64_t job_id) {
  return db.query_row(kSelectPack + "WHERE design_job_id = ?1", db::read_row<TechPackTable>,
                      job_id);
}

TechPack require_tech_pack(db::Connection& db, int64_t pack_id) {
  auto pack = load_tech_pack(db, pack_id);
  if (!pack) throw CoreError::not_found("tech pack", pack_id);
  return std::move(*pack);
}

// The first job stays: a pack that already has one is left unchanged without an error. The check
// before it keeps a missing pack from passing as that same silent case.
void set_pack_design_job(db::Connection& db, int64_t pack_id, int64_t job_id) {
  require_tech_pack(db, pack_id);
  db.execute("UPDATE tech_packs SET design_job_id = ?1 WHERE id = ?2 AND design_job_id IS NULL",
             job_id, pack_id);
}

std::optional<TechPackVersion> load_tech_pack_version(db::Connection& db, int64_t version_id) {
  return db.query_row(kSelectVersion + "WHERE id = ?1", db::read_row<TechPackVersionTable>,
                      version_id);
}

// Both ids must match, so a version of another pack reads as none.
std::optional<VersionWithSnapshot> load_pack_version_with_snapshot(db::Connection& db,
                                                                   int64_t pack_id,
                                                                   int64_t version_id) {
  return db.query_row(
      "SELECT " + db::column_list<TechPackVersionTable>() +
          ", snapshot_json FROM tech_pack_versions WHERE id = ?1 AND tech_pack_id = ?2",
      [](const db::Statement& row) {
        // snapshot_json is selected after the table's 19 columns, which take positions 0 to 18, so
        // it sits at 19.
        constexpr int snapshot = static_cast<int>(db::column_names<TechPackVersionTable>().size());
        return VersionWithSnapshot{db::read_row<TechPackVersionTable>(row),
                                   json::parse_text(row.get_text(snapshot))};
      },
      version_id, pack_id);
}

std::vector<TechPackVersion> list_pack_versions(db::Connection& db, int64_t pack_id) {
  // Tells a missing pack, which throws, from a pack with no versions, which gives an empty list.
  require_tech_pack(db, pack_id);
  return db.query_rows(kSelectVersion + "WHERE tech_pack_id = ?1 ORDER BY version_no",
                       db::read_row<TechPackVersionTable>, pack_id);
}

// Only reads and makes no version. When the pointer is null or names no row, the highest
// version_no stands in: of versions 1, 2 and 3 it returns 3. The result may be a frozen version,
// as issued_at is not tested.
std::optional<TechPackVersion> load_current_version(db::Connection& db, int64_t pack_id) {
  auto pack = load_tech_pack(db, pack_id);
  if (pack && pack->current_version_id) {
    if (auto version = load_tech_pack_version(db, *pack->current_version_id)) return version;
  }
  return db.query_row(kSelectVersion + "WHERE tech_pack_id = ?1 ORDER BY version_no DESC LIMIT 1",
                      db::read_row<TechPackVersionTable>, pack_id);
}

}  // namespace loomaris::lab
