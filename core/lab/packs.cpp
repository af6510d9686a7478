#include "lab/packs.hpp"

#include "lab/stored_columns.hpp"

#include "base/core_error.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"

namespace loomaris::lab {

namespace {

const std::string kSelectPack = std::string("SELECT ") + kTechPackColumns + " FROM tech_packs ";
const std::string kSelectVersion =
    std::string("SELECT ") + kTechPackVersionColumns + " FROM tech_pack_versions ";

}  // namespace

TechPack map_tech_packs_row(const db::Statement& row) {
  TechPack p;
  p.id = row.get_int64(0);
  p.style_id = row.get_int64(1);
  p.chart_id = row.get_opt_int64(2);
  p.source = row.get_text(3);
  p.status = row.get_text(4);
  p.size_set = read_text_list_column({"tech pack", p.id, "size_set_json"}, row.get_text(5));
  p.pack = json::parse_text(row.get_text(6));
  p.locked = row.get_bool(7);
  p.updated_at = row.get_text(8);
  p.current_version_id = row.get_opt_int64(9);
  p.draft_version_no = row.get_int64(10);
  p.base_size = row.get_opt_text(11);
  p.measurement_unit = row.get_text(12);
  p.measurement_condition = row.get_opt_text(13);
  p.compliance_mode = row.get_opt_text(14);
  p.created_at = row.get_text(15);
  p.design_job_id = row.get_opt_int64(16);
  return p;
}

TechPackVersion map_tech_pack_versions_row(const db::Statement& row) {
  TechPackVersion v;
  v.id = row.get_int64(0);
  v.tech_pack_id = row.get_int64(1);
  v.version_no = row.get_int64(2);
  v.version_label = row.get_text(3);
  v.lifecycle_status = row.get_text(4);
  v.source = row.get_text(5);
  v.chart_id = row.get_opt_int64(6);
  v.chart_version = row.get_opt_int64(7);
  v.chart_name = row.get_opt_text(8);
  v.base_size = row.get_opt_text(9);
  v.size_set =
      read_text_list_column({"tech pack version", v.id, "size_set_json"}, row.get_text(10));
  v.snapshot_hash = row.get_text(11);
  v.change_summary = row.get_text(12);
  v.created_by_user_id = row.get_opt_int64(13);
  v.created_at = row.get_text(14);
  v.issued_at = row.get_opt_text(15);
  v.locked_at = row.get_opt_text(16);
  v.superseded_by_version_id = row.get_opt_int64(17);
  v.pdf_asset_id = row.get_opt_int64(18);
  return v;
}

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
  return db.query_row(kSelectPack + "WHERE id = ?1", map_tech_packs_row, pack_id);
}

std::optional<TechPack> load_tech_pack_by_style(db::Connection& db, int64_t style_id) {
  return db.query_row(kSelectPack + "WHERE style_id = ?1", map_tech_packs_row, style_id);
}

std::optional<TechPack> load_tech_pack_by_design_job(db::Connection& db, int64_t job_id) {
  return db.query_row(kSelectPack + "WHERE design_job_id = ?1", map_tech_packs_row, job_id);
}

TechPack require_tech_pack(db::Connection& db, int64_t pack_id) {
  auto pack = load_tech_pack(db, pack_id);
  if (!pack) throw CoreError::not_found("tech pack", pack_id);
  return std::move(*pack);
}

void set_pack_design_job(db::Connection& db, int64_t pack_id, int64_t job_id) {
  require_tech_pack(db, pack_id);
  db.execute("UPDATE tech_packs SET design_job_id = ?1 WHERE id = ?2 AND design_job_id IS NULL",
             job_id, pack_id);
}

std::optional<TechPackVersion> load_tech_pack_version(db::Connection& db, int64_t version_id) {
  return db.query_row(kSelectVersion + "WHERE id = ?1", map_tech_pack_versions_row, version_id);
}

std::optional<VersionWithSnapshot> load_pack_version_with_snapshot(db::Connection& db,
                                                                   int64_t pack_id,
                                                                   int64_t version_id) {
  return db.query_row(
      std::string("SELECT ") + kTechPackVersionColumns +
          ", snapshot_json FROM tech_pack_versions WHERE id = ?1 AND tech_pack_id = ?2",
      [](const db::Statement& row) {
        return VersionWithSnapshot{map_tech_pack_versions_row(row),
                                   json::parse_text(row.get_text(19))};
      },
      version_id, pack_id);
}

std::vector<TechPackVersion> list_pack_versions(db::Connection& db, int64_t pack_id) {
  require_tech_pack(db, pack_id);
  return db.query_rows(kSelectVersion + "WHERE tech_pack_id = ?1 ORDER BY version_no",
                       map_tech_pack_versions_row, pack_id);
}

std::optional<TechPackVersion> load_current_version(db::Connection& db, int64_t pack_id) {
  auto pack = load_tech_pack(db, pack_id);
  if (pack && pack->current_version_id) {
    if (auto version = load_tech_pack_version(db, *pack->current_version_id)) return version;
  }
  return db.query_row(kSelectVersion + "WHERE tech_pack_id = ?1 ORDER BY version_no DESC LIMIT 1",
                      map_tech_pack_versions_row, pack_id);
}

}  // namespace loomaris::lab
