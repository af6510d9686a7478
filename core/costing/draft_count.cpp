/*
 * Counts the draft cost sheets of all styles together, 0 when none.
 */
#include "costing/draft_count.hpp"

namespace loomaris::costing {

int64_t count_draft_cost_sheets(db::Connection& db) {
  return db.query_int64("SELECT COUNT(*) FROM cost_sheets WHERE status = 'draft'");
}

}  // namespace loomaris::costing
