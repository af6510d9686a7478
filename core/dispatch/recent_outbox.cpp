/*
 * Maps one read-only query over dispatch_outbox to plain records, taking a higher id as newer.
 */
#include "dispatch/recent_outbox.hpp"

namespace loomaris::dispatch {

std::vector<RecentOutboxRow> list_recent_outbox(db::Connection& db, int64_t limit) {
  return db.query_rows(
      "SELECT id, kind, state, attempts, last_error, created_at, updated_at FROM dispatch_outbox "
      "ORDER BY id DESC LIMIT ?1",
      [](const db::Statement& st) {
        // Columns are read by position, so a change to the SELECT list must be matched here.
        return RecentOutboxRow{st.get_int64(0),   st.get_text(1),     st.get_text(2),
                               st.get_int64(3),   st.get_opt_text(4), st.get_opt_text(5),
                               st.get_opt_text(6)};
      },
      limit);
}

}  // namespace loomaris::dispatch
