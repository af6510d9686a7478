#include "support/snapshot_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "json/stream_writer.hpp"
#include "lab/packs.hpp"
#include "lab/row_json.hpp"
#include "lab/version_rows.hpp"

namespace loomaris::testing {

void insert_full_fixture(db::Connection& db) {
  std::ifstream in(std::filesystem::path(LOOMARIS_SOURCE_DIR) / "tests/lab/golden/rows_fixture.sql",
                   std::ios::binary);
  std::ostringstream sql;
  sql << in.rdbuf();
  db.exec(sql.str());
  db.exec(
      "UPDATE tech_pack_versions SET chart_id = 1, chart_version = 4, "
      "chart_name = 'Men \"classic\"' WHERE id = 1");
}

VersionRows load_version_rows(db::Connection& db, int64_t pack_id, int64_t version_id) {
  VersionRows r{lab::require_tech_pack(db, pack_id), *lab::load_tech_pack_version(db, version_id)};
  r.style = seasons::get_style(db, r.pack.style_id);
  r.colourways = lab::load_version_colourways(db, version_id);
  r.poms = lab::load_version_poms(db, version_id);
  r.bom = lab::load_version_bom_lines(db, version_id);
  r.construction = lab::load_version_construction_ops(db, version_id);
  r.callouts = lab::load_version_callouts(db, version_id);
  r.artwork = lab::load_version_artwork(db, version_id);
  r.details = lab::load_version_details(db, version_id);
  r.qc_checkpoints = lab::load_version_qc_checkpoints(db, version_id);
  r.lab_tests = lab::load_version_lab_tests(db, version_id);
  r.approvals = lab::load_version_approvals(db, version_id);
  r.schedule = lab::load_version_sample_schedule(db, version_id);
  r.assets = lab::load_version_asset_links(db, version_id);
  return r;
}

std::string snapshot_document_text(const VersionRows& r, const std::string& garment_class) {
  json::StreamWriter out;
  out.begin_object();
  lab::approvals_to_json(out.key("approvals"), r.approvals);
  lab::artwork_placements_to_json(out.key("artwork"), r.artwork);
  lab::pack_assets_to_json(out.key("assets"), r.assets);
  out.key("base_size").value(r.pack.base_size);
  lab::bom_lines_to_json(out.key("bom"), r.bom);
  lab::callouts_to_json(out.key("callouts"), r.callouts);
  if (r.version.chart_id) {
    out.key("chart").begin_object();
    out.key("id").value(*r.version.chart_id);
    out.key("name").value(r.version.chart_name);
    out.key("version").value(r.version.chart_version);
    out.end_object();
  } else {
    out.key("chart").null();
  }
  lab::colourways_to_json(out.key("colourways"), r.colourways);
  out.key("compliance_mode").value(r.pack.compliance_mode);
  lab::construction_ops_to_json(out.key("construction"), r.construction);
  lab::version_details_to_json(out.key("details"), r.details);
  out.key("format").value("loomaris-tech-pack");
  out.key("garment_class").value(garment_class);
  lab::lab_tests_to_json(out.key("lab_tests"), r.lab_tests);
  out.key("legacy_pack").value(r.pack.pack);
  out.key("lifecycle_status").value(r.pack.status);
  out.key("measurement_condition").value(r.pack.measurement_condition);
  out.key("measurement_unit").value(r.pack.measurement_unit);
  lab::poms_to_json(out.key("poms"), r.poms);
  out.key("provenance").value("structured");
  lab::qc_checkpoints_to_json(out.key("qc_checkpoints"), r.qc_checkpoints);
  lab::sample_schedule_to_json(out.key("schedule"), r.schedule);
  out.key("size_set").begin_array();
  for (const auto& label : r.pack.size_set) out.value(label);
  out.end_array();
  out.key("source").value(r.pack.source);
  if (r.style) {
    seasons::write_style(out.key("style"), *r.style);
  } else {
    out.key("style").null();
  }
  out.key("version_label").value(r.version.version_label);
  out.key("version_no").value(r.version.version_no);
  out.end_object();
  return out.take();
}

}  // namespace loomaris::testing
