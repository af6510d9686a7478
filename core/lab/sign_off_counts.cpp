/*
 * Counts with NOT EXISTS rather than a join, so several versions or approvals never count a pack
 * twice.
 */
#include "lab/sign_off_counts.hpp"

namespace loomaris::lab {

int64_t count_packs_awaiting_sign_off(db::Connection& db) {
  return db.query_int64(
      "SELECT COUNT(*) FROM tech_packs p WHERE NOT EXISTS ( SELECT 1 FROM tech_pack_versions v "
      "JOIN tech_pack_approvals a ON a.version_id = v.id WHERE v.tech_pack_id = p.id AND "
      "a.decision = 'approved')");
}

}  // namespace loomaris::lab
