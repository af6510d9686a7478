/*
 * Fills one VersionContent by running each section's loader for the same version id. The loaders
 * are separate queries and no transaction is opened here, so lists that must agree with each other
 * need one around the call. An unknown id gives empty lists and no details.
 */
#include "lab/version_content.hpp"

#include "lab/version_details.hpp"
#include "lab/version_rows.hpp"

namespace loomaris::lab {

VersionContent load_version_content(db::Connection& db, int64_t version_id) {
  VersionContent c;
  c.colourways = load_version_colourways(db, version_id);
  c.poms = load_version_poms(db, version_id);
  c.bom = load_version_bom_lines(db, version_id);
  c.construction = load_version_construction_ops(db, version_id);
  c.callouts = load_version_callouts(db, version_id);
  c.artwork = load_version_artwork(db, version_id);
  c.details = load_version_details(db, version_id);
  c.qc_checkpoints = load_version_qc_checkpoints(db, version_id);
  c.lab_tests = load_version_lab_tests(db, version_id);
  c.approvals = load_version_sign_offs(db, version_id);
  c.schedule = load_version_sample_schedule(db, version_id);
  c.assets = load_version_asset_links(db, version_id);
  return c;
}

}  // namespace loomaris::lab
