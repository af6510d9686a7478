/*
 * Renders a version and its pack as one JSON text, hashes that text and stores both in the version
 * row. A refresh loads the pack with its working version, then the version's content, streams the
 * document, and passes text and hash to the store step. The hash covers the exact bytes, so the
 * order of keys and the way each value is written are part of the stored format.
 */
#include "lab/snapshot.hpp"

#include "base/digest.hpp"
#include "lab/garment_class.hpp"
#include "lab/row_json.hpp"
#include "lab/working_version.hpp"
#include "seasons/styles.hpp"

namespace loomaris::lab {

namespace {

// Writes the value for a key the caller has already written, so it must produce exactly one value
// on either path: null without a chart id, else the object.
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

// Both {} and [] give false here and end up as null in the snapshot, while {"a": 1} is written
// whole.
bool is_filled_object(const Json& value) {
  return value.is_object() && !value.empty();
}

}  // namespace

// The keys are written by hand in ascending byte order, and the stream keeps the order of the
// calls. A new key belongs at its sorted place: "season", for instance, would go between
// "schedule" and "size_set". Moving, renaming or adding a key changes the text, and so the hash,
// of every snapshot built afterwards, even when the rows are the same.
void write_version_snapshot(json::StreamWriter& out, db::Connection& db, const TechPack& pack,
                            const TechPackVersion& version, const VersionContent& c) {
  auto style = seasons::get_style(db, pack.style_id);
  out.begin_object();
  sign_offs_to_json(out.key("approvals"), c.approvals);
  artwork_placements_to_json(out.key("artwork"), c.artwork);
  pack_assets_to_json(out.key("assets"), c.assets);
  out.key("base_size").value(pack.base_size);
  bom_lines_to_json(out.key("bom"), c.bom);
  callouts_to_json(out.key("callouts"), c.callouts);
  write_chart(out.key("chart"), version);
  colourways_to_json(out.key("colourways"), c.colourways);
  out.key("compliance_mode").value(pack.compliance_mode);
  construction_ops_to_json(out.key("construction"), c.construction);
  version_details_to_json(out.key("details"), c.details);
  out.key("format").value("loomaris-tech-pack");
  out.key("garment_class").value(garment_class_for_style(db, pack.style_id));
  lab_tests_to_json(out.key("lab_tests"), c.lab_tests);
  out.key("legacy_pack");
  if (is_filled_object(pack.pack)) {
    out.value(pack.pack);
  } else {
    out.null();
  }
  out.key("lifecycle_status").value(pack.status);
  out.key("measurement_condition").value(pack.measurement_condition);
  out.key("measurement_unit").value(pack.measurement_unit);
  poms_to_json(out.key("poms"), c.poms);
  out.key("provenance").value("structured");
  qc_checkpoints_to_json(out.key("qc_checkpoints"), c.qc_checkpoints);
  sample_schedule_to_json(out.key("schedule"), c.schedule);
  // Labels keep the pack's own order and are not sorted, so reordering the sizes changes the hash.
  out.key("size_set").begin_array();
  for (const auto& label : pack.size_set) out.value(label);
  out.end_array();
  out.key("source").value(pack.source);
  out.key("style");
  // The key is already out, so a style that is not found still needs a value; null keeps the
  // document valid and its set of keys constant.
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
                                        const TechPackVersion& version,
                                        const VersionContent& content) {
  json::StreamWriter out;
  write_version_snapshot(out, db, pack, version, content);
  TechPackSnapshot snapshot;
  snapshot.text = out.take();
  // Hashes the stored member, not the writer, whose text has just been taken out.
  snapshot.hash = sha256_hex(snapshot.text);
  return snapshot;
}

TechPackSnapshot build_version_snapshot(db::Connection& db, const TechPack& pack,
                                        const TechPackVersion& version) {
  // Loads the content by the version's id; a caller that already holds the content uses the other
  // overload and saves these reads.
  return build_version_snapshot(db, pack, version, load_version_content(db, version.id));
}

void store_version_snapshot(db::Connection& db, int64_t pack_id, int64_t version_id,
                            const TechPackSnapshot& snapshot) {
  // Text and seal with the pack's touch: a refresh is whole or not at all.
  db::Transaction tx(db);
  db.execute("UPDATE tech_pack_versions SET snapshot_json = ?1, snapshot_hash = ?2 WHERE id = ?3",
             snapshot.text, snapshot.hash, version_id);
  db.execute("UPDATE tech_packs SET updated_at = datetime('now') WHERE id = ?1", pack_id);
  tx.commit();
}

void refresh_version_snapshot(db::Connection& db, int64_t pack_id) {
  // The rows the seal is built from are read inside the transaction that
  // stores it, so that no other program's edit falls between.
  db::Transaction tx(db);
  auto [pack, version] = load_pack_with_current_version(db, pack_id);
  // The store step opens a transaction too, which joins this one, so its commit does not end the
  // work early; the commit below does.
  store_version_snapshot(db, pack_id, version.id, build_version_snapshot(db, pack, version));
  tx.commit();
}

}  // namespace loomaris::lab
