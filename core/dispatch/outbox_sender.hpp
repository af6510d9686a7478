// The outbox sender: one run delivers the pending rows of the dispatch outbox
// to the maker's service in id order (creating the job under the row's client
// reference, uploading the exported packet PDF after checking it is the file
// that was queued, recording the recipient as sent), then brings every known
// service job home through the job synchronisation. A run never fails as a
// whole: each row's outcome goes into the row, its recipient and the packet's
// event log, and the run answers with a summary of counts.
//
// Failures come in three classes: terminal (the row and a waiting recipient
// fail at once), retriable (an attempt is counted; the fifth fails the row and
// a waiting recipient, with a message that says so) and waiting (the service
// has no dispatch route yet; nothing is counted). A row with failed attempts
// waits out its back-off before the next one.
//
// Locking: every service call is made with the core lock let go. A run reads
// what a step needs under the lock, calls, then takes the lock again to write
// the outcome, re-reading the row first: a row abandoned meanwhile is left as
// the user left it. One run at a time: a second waits for the first to end.
// Another program on the workspace may run the outbox too: a row is claimed
// for this program before its first service call and let go with its
// outcome, and a row another running program holds is left to it (the claim
// of a program that ended has expired).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "service/transport.hpp"

namespace loomaris::dispatch {

// The wait before a row's next attempt: `first` after one failed attempt,
// doubled after each further one, never more than `longest`.
struct RetryBackoff {
  std::chrono::seconds first{60};
  std::chrono::seconds longest{std::chrono::minutes(16)};
};
std::chrono::seconds retry_wait(const RetryBackoff& backoff, int64_t failed_attempts);

// The back-off every run uses; the suites set their own.
RetryBackoff dispatch_retry_backoff();
void set_dispatch_retry_backoff(RetryBackoff backoff);

inline constexpr const char* kNoServiceConnectionNote =
    "This build has no licence-service connection — sends stay queued.";

// {confirmed, failed, note, processed, quotes_synced, status_synced,
// still_queued}; still_queued counted afresh (0 when that read fails).
Json dispatch_run_summary(db::Connection& db, int64_t processed, int64_t confirmed, int64_t failed,
                          int64_t status_synced, int64_t quotes_synced,
                          std::optional<std::string> note);

// The `last_error` text of a failed service call; `last` when the attempt
// it records is the row's last, which then says that the send has stopped.
std::string unexpected_service_answer_message(const service::ServiceError& error, bool last);

// Records a queued recipient as sent through the service: its fee, the
// packet's currency, the job id and client reference, a "dispatch_confirmed"
// event, the packet's roll-up and a revision of the pack. Not found for "RFQ
// packet", "RFQ recipient", "tech pack version"; validation refusals for a
// packet without its PDF and a recipient of another packet or not 'queued'.
void confirm_live_dispatch(db::Connection& db, int64_t packet_id, int64_t recipient_id,
                           std::string_view service_job_id, std::string_view client_ref,
                           std::optional<int64_t> fee_minor);

// One run of the sender; the run summary. Never throws a CoreError.
Json run_dispatch_outbox(SharedCore& shared);

// POST /dispatch/sync — no guard — database errors of the outbox list only.
ApiReply handle_post_dispatch_sync(SharedCore& shared);

}  // namespace loomaris::dispatch
