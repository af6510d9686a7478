/*
 * Counts the orders in status qc_pending with one query; none gives 0.
 */
#include "production/qc_count.hpp"

namespace loomaris::production {

int64_t count_orders_at_final_qc(db::Connection& db) {
  return db.query_int64("SELECT COUNT(*) FROM production_orders WHERE status = 'qc_pending'");
}

}  // namespace loomaris::production
