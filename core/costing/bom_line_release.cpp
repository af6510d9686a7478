/*
 * Unlinks with a single UPDATE; when no cost line matches, nothing changes.
 */
#include "costing/bom_line_release.hpp"

namespace loomaris::costing {

void release_cost_lines_of_bom_line(db::Connection& db, int64_t bom_line_id) {
  db.execute("UPDATE cost_lines SET bom_line_id = NULL WHERE bom_line_id = ?1", bom_line_id);
}

}  // namespace loomaris::costing
