// The dispatch outbox: the durable queue of packet dispatches to vendors of
// the maker's service, one row per recipient, with its state, attempt count
// and last error; and the job synchronisation row of each recipient whose
// service job exists. The shared steps that move a row (confirm it, record a
// failed attempt, mark its recipient failed) and the two requests that watch
// and abandon dispatches. Nothing here opens a transaction.
//
// States: 'queued' (waiting; no job yet), 'sending' (the job exists, the pack
// file and confirmation are still to come), 'confirmed' (final), 'failed'
// (given up), 'abandoned' (called off). The sender takes the pending two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::dispatch {

inline constexpr std::string_view kOutboxQueued = "queued";
inline constexpr std::string_view kOutboxSending = "sending";
inline constexpr std::string_view kOutboxConfirmed = "confirmed";
inline constexpr std::string_view kOutboxFailed = "failed";
inline constexpr std::string_view kOutboxAbandoned = "abandoned";

// The attempt that fails a row when it is not terminal already.
inline constexpr int64_t kMaxOutboxAttempts = 5;

// 'queued' or 'sending'.
bool is_pending_outbox_state(std::string_view state);

struct OutboxEntry {
  int64_t id = 0;
  std::optional<int64_t> rfq_recipient_id;
  std::optional<int64_t> vendor_id;
  std::string kind;
  std::string client_ref;
  std::string payload_json;
  std::string state;
  int64_t attempts = 0;
  std::optional<std::string> last_error;
  std::optional<std::string> service_job_id;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> confirmed_at;
};

struct JobSyncState {
  int64_t rfq_recipient_id = 0;
  std::string service_job_id;
  std::optional<std::string> last_status;
  std::optional<int64_t> last_message_id;
  std::optional<std::string> last_synced_at;
  std::optional<std::string> quote_synced_at;
};

inline constexpr const char* kOutboxColumns =
    "id, rfq_recipient_id, vendor_id, kind, client_ref, payload_json, state, attempts, "
    "last_error, service_job_id, created_at, updated_at, confirmed_at";

OutboxEntry map_outbox_row(const db::Statement& row);

std::optional<OutboxEntry> load_outbox_entry(db::Connection& db, int64_t id);
// The row of that client reference (unique), or none.
std::optional<OutboxEntry> find_outbox_by_client_ref(db::Connection& db,
                                                     std::string_view client_ref);
// The 'queued' and 'sending' rows, oldest first.
std::vector<OutboxEntry> list_pending_outbox(db::Connection& db);
// The outbox list rows, newest first, each with its recipient's packet_no
// and vendor_name (null when the row names no recipient).
std::vector<Json> list_dispatch_outbox(db::Connection& db);
std::optional<JobSyncState> load_job_sync_state(db::Connection& db, int64_t recipient_id);

// Marks the row confirmed; when it has a recipient and a service job id,
// writes the recipient's sync row with `last_status` (an existing row keeps
// its message and quote cursors). Not found for "dispatch outbox row".
void confirm_outbox_row(db::Connection& db, int64_t id, std::string_view last_status);

// Counts one failed attempt with its message; the row fails when `terminal`
// or at the fifth attempt, else keeps its state. The new state. Not found for
// "dispatch outbox row".
std::string record_outbox_attempt(db::Connection& db, int64_t id, std::string_view message,
                                  bool terminal);

// A recipient still 'queued' becomes 'failed' with the message, with its
// event and the packet's roll-up; any other recipient, or none, is left alone.
void mark_recipient_failed(db::Connection& db, int64_t recipient_id, std::string_view message);

// The outbox list as its reply: {"outbox": [...]}.
ApiReply outbox_reply(db::Connection& db);

// GET /dispatch/outbox — no guard — database errors only.
ApiReply handle_get_dispatch_outbox(CoreState& core);
// POST /dispatch/outbox/{id}/abandon — RFQ send guard, actor required — 400 invalid id, actor;
// 403 actor; 404 user, dispatch outbox row; 409 confirmed or abandoned.
ApiReply handle_post_dispatch_outbox_abandon(CoreState& core, std::string_view id_segment,
                                             const std::optional<Json>& body);

}  // namespace loomaris::dispatch
