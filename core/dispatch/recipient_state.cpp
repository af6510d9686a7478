/*
 * Answers, by reading only, how a recipient's dispatch stands. The outbox row tells how far the
 * sending got, the job_sync_state row what was last heard of the service job, and
 * recipient_dispatch_state puts the two side by side.
 */
#include "dispatch/recipient_state.hpp"

namespace loomaris::dispatch {

namespace {

std::optional<rfq::RecipientOutbox> latest_outbox(db::Connection& db, int64_t recipient_id) {
  // Should a recipient have several rows, the highest id speaks for it; with none the result is
  // empty.
  return db.query_row(
      "SELECT state, attempts, last_error, service_job_id, confirmed_at FROM dispatch_outbox "
      "WHERE rfq_recipient_id = ?1 ORDER BY id DESC LIMIT 1",
      [](const db::Statement& st) {
        return rfq::RecipientOutbox{st.get_text(0), st.get_int64(1), st.get_opt_text(2),
                                    st.get_opt_text(3), st.get_opt_text(4)};
      },
      recipient_id);
}

std::optional<rfq::RecipientSync> job_sync(db::Connection& db, int64_t recipient_id) {
  return db.query_row(
      "SELECT last_status, last_message_id, last_synced_at FROM job_sync_state WHERE "
      "rfq_recipient_id = ?1",
      [](const db::Statement& st) {
        return rfq::RecipientSync{st.get_opt_text(0), st.get_opt_int64(1), st.get_opt_text(2)};
      },
      recipient_id);
}

}  // namespace

// The halves are looked up independently, so either can be empty while the other is filled.
rfq::RecipientDispatch recipient_dispatch_state(db::Connection& db, int64_t recipient_id) {
  rfq::RecipientDispatch state;
  state.outbox = latest_outbox(db, recipient_id);
  state.sync = job_sync(db, recipient_id);
  return state;
}

bool packet_dispatch_under_way(db::Connection& db, int64_t packet_id) {
  // Finished rows don't count: one queued row among two confirmed ones gives 1, hence true.
  return db.query_int64(
             "SELECT count(*) FROM dispatch_outbox o JOIN rfq_recipients r ON r.id = "
             "o.rfq_recipient_id WHERE r.rfq_packet_id = ?1 AND o.state IN ('queued', 'sending')",
             packet_id) > 0;
}

bool recipient_has_service_job(db::Connection& db, int64_t recipient_id) {
  return db.query_int64("SELECT count(*) FROM job_sync_state WHERE rfq_recipient_id = ?1",
                        recipient_id) > 0;
}

}  // namespace loomaris::dispatch
