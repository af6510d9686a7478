/*
 * Maps dispatch_outbox and job_sync_state rows to values or reply JSON, and carries a row's
 * outcome over to its recipient, the packet's event log and the packet's status. The functions
 * that change an outbox row load it first, so a missing id is an error and the new values rest on
 * the stored ones. They run several statements in a row, so a caller that needs all or nothing
 * must hold a write transaction around the call. Both requests answer with the same full list,
 * read after any change.
 */
#include "dispatch/outbox.hpp"

#include "base/request_readers.hpp"
#include "json/stream_writer.hpp"
#include "people/guards.hpp"
#include "rfq/events.hpp"
#include "rfq/records.hpp"

namespace loomaris::dispatch {

namespace {

// These queries share kOutboxColumns, so the column order that map_outbox_row relies on is set in
// one place.
const std::string kLoadEntry =
    std::string("SELECT ") + kOutboxColumns + " FROM dispatch_outbox WHERE id = ?1";
const std::string kFindByRef =
    std::string("SELECT ") + kOutboxColumns + " FROM dispatch_outbox WHERE client_ref = ?1";
// The two states are spelled out here and must stay the same pair that is_pending_outbox_state
// accepts.
const std::string kListPending = std::string("SELECT ") + kOutboxColumns +
                                 " FROM dispatch_outbox WHERE state IN ('queued', 'sending') "
                                 "ORDER BY id";

}  // namespace

bool is_pending_outbox_state(std::string_view state) {
  return state == kOutboxQueued || state == kOutboxSending;
}

// Reads by position in kOutboxColumns: a column added in the middle shifts every index after it.
OutboxEntry map_outbox_row(const db::Statement& row) {
  OutboxEntry e;
  e.id = row.get_int64(0);
  e.rfq_recipient_id = row.get_opt_int64(1);
  e.vendor_id = row.get_opt_int64(2);
  e.kind = row.get_text(3);
  e.client_ref = row.get_text(4);
  e.payload_json = row.get_text(5);
  e.state = row.get_text(6);
  e.attempts = row.get_int64(7);
  e.last_error = row.get_opt_text(8);
  e.service_job_id = row.get_opt_text(9);
  e.created_at = row.get_text(10);
  e.updated_at = row.get_text(11);
  e.confirmed_at = row.get_opt_text(12);
  return e;
}

std::optional<OutboxEntry> load_outbox_entry(db::Connection& db, int64_t id) {
  return db.query_row(kLoadEntry, map_outbox_row, id);
}

std::optional<OutboxEntry> find_outbox_by_client_ref(db::Connection& db,
                                                     std::string_view client_ref) {
  return db.query_row(kFindByRef, map_outbox_row, client_ref);
}

std::vector<OutboxEntry> list_pending_outbox(db::Connection& db) {
  return db.query_rows(kListPending, map_outbox_row);
}

// The left joins keep a row without a recipient, and the packet is reached only through the
// recipient. payload_json is not selected, so positions differ from map_outbox_row: state is
// column 5 here, 6 there.
std::vector<Json> list_dispatch_outbox(db::Connection& db) {
  return db.query_rows(
      "SELECT o.id, o.rfq_recipient_id, o.vendor_id, o.kind, o.client_ref, o.state, o.attempts, "
      "o.last_error, o.service_job_id, o.created_at, o.updated_at, o.confirmed_at, p.packet_no, "
      "r.vendor_name_snapshot FROM dispatch_outbox o LEFT JOIN rfq_recipients r ON r.id = "
      "o.rfq_recipient_id LEFT JOIN rfq_packets p ON p.id = r.rfq_packet_id ORDER BY o.id DESC",
      [](const db::Statement& st) {
        return Json{{"id", st.get_int64(0)},
                    {"recipient_id", rfq::or_null(st.get_opt_int64(1))},
                    {"vendor_id", rfq::or_null(st.get_opt_int64(2))},
                    {"kind", st.get_text(3)},
                    {"client_ref", st.get_text(4)},
                    {"state", st.get_text(5)},
                    {"attempts", st.get_int64(6)},
                    {"last_error", rfq::or_null(st.get_opt_text(7))},
                    {"service_job_id", rfq::or_null(st.get_opt_text(8))},
                    {"created_at", st.get_text(9)},
                    {"updated_at", st.get_text(10)},
                    {"confirmed_at", rfq::or_null(st.get_opt_text(11))},
                    {"packet_no", rfq::or_null(st.get_opt_text(12))},
                    {"vendor_name", rfq::or_null(st.get_opt_text(13))}};
      });
}

std::optional<JobSyncState> load_job_sync_state(db::Connection& db, int64_t recipient_id) {
  return db.query_row(
      "SELECT rfq_recipient_id, service_job_id, last_status, last_message_id, last_synced_at, "
      "quote_synced_at FROM job_sync_state WHERE rfq_recipient_id = ?1",
      [](const db::Statement& st) {
        // Positional initialisation: the selected columns must stay in the order of the
        // JobSyncState fields.
        return JobSyncState{st.get_int64(0),     st.get_text(1),     st.get_opt_text(2),
                            st.get_opt_int64(3), st.get_opt_text(4), st.get_opt_text(5)};
      },
      recipient_id);
}

// Does not check the row's state, so the caller must have found it still pending in the same
// transaction.
void confirm_outbox_row(db::Connection& db, int64_t id, std::string_view last_status) {
  auto entry = load_outbox_entry(db, id);
  if (!entry) throw CoreError::not_found("dispatch outbox row", id);
  db.execute(
      "UPDATE dispatch_outbox SET state = 'confirmed', last_error = NULL, confirmed_at = "
      "datetime('now'), updated_at = datetime('now') WHERE id = ?1",
      id);
  // The sync row is keyed by recipient and names a job, so both are needed. They come from the
  // entry read before the update, which changes neither.
  if (entry->rfq_recipient_id && entry->service_job_id) {
    db.execute(
        "INSERT INTO job_sync_state (rfq_recipient_id, service_job_id, last_status, "
        "last_synced_at) VALUES (?1, ?2, ?3, datetime('now')) ON CONFLICT(rfq_recipient_id) DO "
        "UPDATE SET service_job_id = excluded.service_job_id, last_status = excluded.last_status, "
        "last_synced_at = datetime('now')",
        *entry->rfq_recipient_id, *entry->service_job_id, last_status);
  }
}

// The count is read and then written back, so the caller needs a write transaction to keep a
// concurrent attempt from being lost. The new updated_at also restarts the back-off that the
// sender measures from it.
std::string record_outbox_attempt(db::Connection& db, int64_t id, std::string_view message,
                                  bool terminal) {
  auto entry = load_outbox_entry(db, id);
  if (!entry) throw CoreError::not_found("dispatch outbox row", id);
  int64_t attempts = entry->attempts + 1;
  // With 3 attempts stored this one is the 4th and a 'sending' row stays 'sending'; with 4 stored
  // it is the 5th and the row fails. A terminal failure is counted too.
  std::string state =
      terminal || attempts >= kMaxOutboxAttempts ? std::string(kOutboxFailed) : entry->state;
  db.execute(
      "UPDATE dispatch_outbox SET attempts = ?1, last_error = ?2, state = ?3, updated_at = "
      "datetime('now') WHERE id = ?4",
      attempts, message, state, id);
  return state;
}

// The status check keeps a late failure from overwriting a recipient that was already sent or set
// back to draft.
void mark_recipient_failed(db::Connection& db, int64_t recipient_id, std::string_view message) {
  auto recipient = rfq::load_rfq_recipient(db, recipient_id);
  if (!recipient || recipient->status != rfq::kRecipientQueued) return;
  db.execute(
      "UPDATE rfq_recipients SET status = 'failed', error = ?1, updated_at = datetime('now') "
      "WHERE id = ?2",
      message, recipient_id);
  // The last argument is empty because no user acted; the abandon request passes its actor's id
  // there.
  rfq::insert_rfq_dispatch_event(
      db, recipient->rfq_packet_id, recipient_id, "dispatch_failed", rfq::kRecipientFailed,
      Json{{"vendor_name", recipient->vendor_name_snapshot}, {"error", message}}, std::nullopt);
  rfq::update_rfq_packet_status(db, recipient->rfq_packet_id);
}

ApiReply outbox_reply(db::Connection& db) {
  json::StreamWriter out;
  out.begin_object();
  out.key("outbox").begin_array();
  for (const auto& row : list_dispatch_outbox(db)) out.value(row);
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_get_dispatch_outbox(CoreState& core) {
  return outbox_reply(core.db);
}

// The checks run in the order id, actor, row, state, and nothing is written until all have passed.
ApiReply handle_post_dispatch_outbox_abandon(CoreState& core, std::string_view id_segment,
                                             const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  auto actor = people::check_rfq_send(core.db, body);
  auto entry = load_outbox_entry(core.db, id);
  if (!entry) throw CoreError::not_found("dispatch outbox row", id);
  // A second abandon of the same row is refused here, so it adds no second event.
  if (!is_pending_outbox_state(entry->state) && entry->state != kOutboxFailed) {
    throw CoreError::invalid_transition("this dispatch is " + entry->state +
                                        " — only a waiting or failed dispatch can be abandoned");
  }
  // Only the state changes: the row keeps its job id, attempts and claim. A sender that is between
  // service calls finds the row no longer pending at its next step and stops.
  core.db.execute(
      "UPDATE dispatch_outbox SET state = 'abandoned', updated_at = datetime('now') WHERE id = ?1",
      id);
  if (entry->rfq_recipient_id) {
    // When the recipient no longer exists there is nothing to set back, and the row stays
    // abandoned all the same.
    if (auto recipient = rfq::load_rfq_recipient(core.db, *entry->rfq_recipient_id)) {
      // A failed recipient is included because the row's own failure may have marked it so; one in
      // any other status keeps its status and error.
      if (recipient->status == rfq::kRecipientQueued ||
          recipient->status == rfq::kRecipientFailed) {
        core.db.execute(
            "UPDATE rfq_recipients SET status = 'draft', error = NULL, updated_at = "
            "datetime('now') WHERE id = ?1",
            recipient->id);
      }
      rfq::insert_rfq_dispatch_event(core.db, recipient->rfq_packet_id, recipient->id,
                                     "dispatch_abandoned", rfq::kRecipientDraft,
                                     Json{{"vendor_name", recipient->vendor_name_snapshot},
                                          {"client_ref", entry->client_ref},
                                          {"service_job_id", rfq::or_null(entry->service_job_id)}},
                                     actor.id);
      // Comes after the recipient's update so that the packet's status is worked out with the new
      // recipient status stored.
      rfq::update_rfq_packet_status(core.db, recipient->rfq_packet_id);
    }
  }
  return outbox_reply(core.db);
}

}  // namespace loomaris::dispatch
