#include "lab/snapshot.hpp"

#include "base/digest.hpp"
#include "lab/garment_class.hpp"
#include "lab/row_json.hpp"
#include "lab/version_details.hpp"
#include "lab/version_rows.hpp"
#include "lab/working_version.hpp"
#include "seasons/styles.hpp"

namespace loomaris::lab {

namespace {

void write_chart(json::StreamWriter& out, const TechPackVersion& version) {
  if (!version.chart_id) {
    out.null();
    return;
  }
  out.begin_object();
  out.key("id").value(*version.chart_id);
  out.key("name").value(version.chart_name);
  out.key("version").value(version.chart_version);
  out.end_object();
}

bool is_filled_object(const Json& value) {
  return value.is_object() && !value.empty();
}

}  // namespace

void write_version_snapshot(json::StreamWriter& out, db::Connection& db, const TechPack& pack,
                            const TechPackVersion& version) {
  const int64_t v = version.id;
  auto style = seasons::get_style(db, pack.style_id);
  auto details = load_version_details(db, v);
  out.begin_object();
  approvals_to_json(out.key("approvals"), load_version_approvals(db, v));
  artwork_placements_to_json(out.key("artwork"), load_version_artwork(db, v));
  pack_assets_to_json(out.key("assets"), load_version_asset_links(db, v));
  out.key("base_size").value(pack.base_size);
  bom_lines_to_json(out.key("bom"), load_version_bom_lines(db, v));
  callouts_to_json(out.key("callouts"), load_version_callouts(db, v));
  write_chart(out.key("chart"), version);
  colourways_to_json(out.key("colourways"), load_version_colourways(db, v));
  out.key("compliance_mode").value(pack.compliance_mode);
  construction_ops_to_json(out.key("construction"), load_version_construction_ops(db, v));
  version_details_to_json(out.key("details"), details);
  out.key("format").value("loomaris-tech-pack");
  out.key("garment_class").value(garment_class_for_style(db, pack.style_id));
  lab_tests_to_json(out.key("lab_tests"), load_version_lab_tests(db, v));
  out.key("legacy_pack");
  if (is_filled_object(pack.pack)) {
    out.value(pack.pack);
  } else {
    out.null();
  }
  out.key("lifecycle_status").value(pack.status);
  out.key("measurement_condition").value(pack.measurement_condition);
  out.key("measurement_unit").value(pack.measurement_unit);
  poms_to_json(out.key("poms"), load_version_poms(db, v));
  out.key("provenance").value("structured");
  qc_checkpoints_to_json(out.key("qc_checkpoints"), load_version_qc_checkpoints(db, v));
  sample_schedule_to_json(out.key("schedule"), load_version_sample_schedule(db, v));
  out.key("size_set").begin_array();
  for (const auto& label : pack.size_set) out.value(label);
  out.end_array();
  out.key("source").value(pack.source);
  out.key("style");
  if (style) {
    seasons::write_style(out, *style);
  } else {
    out.null();
  }
  out.key("version_label").value(version.version_label);
  out.key("version_no").value(version.version_no);
  out.end_object();
}

TechPackSnapshot build_version_snapshot(db::Connection& db, const TechPack& pack,
                                        const TechPackVersion& version) {
  json::StreamWriter out;
  write_version_snapshot(out, db, pack, version);
  TechPackSnapshot snapshot;
  snapshot.text = out.take();
  snapshot.hash = sha256_hex(snapshot.text);
  return snapshot;
}

void refresh_version_snapshot(db::Connection& db, int64_t pack_id) {
  auto [pack, version] = load_pack_with_current_version(db, pack_id);
  TechPackSnapshot snapshot = build_version_snapshot(db, pack, version);
  // Text and seal with the pack's touch: a refresh is whole or not at all.
  db::Transaction tx(db);
  db.execute("UPDATE tech_pack_versions SET snapshot_json = ?1, snapshot_hash = ?2 WHERE id = ?3",
             snapshot.text, snapshot.hash, version.id);
  db.execute("UPDATE tech_packs SET updated_at = datetime('now') WHERE id = ?1", pack_id);
  tx.commit();
}

}  // namespace loomaris::lab
