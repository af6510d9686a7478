/*
 * Fills a database with the fixture's rows and reads a version back, either as separate row lists
 * or as the finished snapshot. insert_full_fixture must run first on the same database, because
 * full_fixture_snapshot looks up its pack and version by fixed ids.
 */
#include "support/snapshot_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lab/packs.hpp"
#include "lab/version_rows.hpp"

namespace loomaris::testing {

void insert_full_fixture(db::Connection& db) {
  // The path starts at the source folder, so the working directory of the run does not matter.
  std::ifstream in(std::filesystem::path(LOOMARIS_SOURCE_DIR) / "tests/lab/golden/rows_fixture.sql",
                   std::ios::binary);
  std::ostringstream sql;
  sql << in.rdbuf();
  db.exec(sql.str());
  // This must follow the script, which brings in the row it updates. The quotes inside the name
  // are characters that JSON has to escape.
  db.exec(
      "UPDATE tech_pack_versions SET chart_id = 1, chart_version = 4, "
      "chart_name = 'Men \"classic\"' WHERE id = 1");
}

VersionRows load_version_rows(db::Connection& db, int64_t pack_id, int64_t version_id) {
  // The braces set the first two members, pack and version, in declaration order.
  VersionRows r{lab::require_tech_pack(db, pack_id), *lab::load_tech_pack_version(db, version_id)};
  // The style is found through the pack, not the version.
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
  r.approvals = lab::load_version_sign_offs(db, version_id);
  r.schedule = lab::load_version_sample_schedule(db, version_id);
  r.assets = lab::load_version_asset_links(db, version_id);
  return r;
}

lab::TechPackSnapshot full_fixture_snapshot(db::Connection& db) {
  VersionRows rows = load_version_rows(db, kFixturePack, kFixtureVersion);
  return lab::build_version_snapshot(db, rows.pack, rows.version);
}

}  // namespace loomaris::testing
