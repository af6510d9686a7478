// Bringing one service job home to the RFQ recipient it belongs to. The
// service is the source of truth for a dispatched job: its status word
// becomes the recipient's status (once per word seen) and moves the
// recipient's production orders on through production's mirror, its quote becomes one
// row of the recipient's quotes (once per cost and note), and the
// recipient's sync row remembers the word, the time and the quote's time.
// A quote beyond the money bound (its unit cost, or that times the packet's
// pieces) is not stored: the recipient's error says so until the job's next
// quote within the bound.
//
// Runs on the database alone, under the core lock; the caller fetched the
// job with the lock let go. No transaction: each step's writes stand, and
// the word is remembered last, so a failure is retried by the next sync.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "service/wire_records.hpp"

namespace loomaris::dispatch {

struct JobSyncInput {
  std::string service_job_id;  // the job's id in decimal
  std::string status;          // the service's word, verbatim
  std::optional<service::ServiceQuote> quote;
};

struct JobSyncOutcome {
  bool status_synced = false;  // this call changed the recipient's status
  bool quote_synced = false;   // this call added a quote row
};

JobSyncInput job_sync_input(const service::ServiceJob& job);

// What a service word means here; none for a word outside the table (matched
// exactly, case and spaces included).
struct MappedServiceStatus {
  std::string_view recipient_status;
  // Written over the recipient's error; a return to 'sent' clears it.
  std::optional<std::string_view> error;
  bool is_response = false;  // the first one stamps `responded_at`
};
std::optional<MappedServiceStatus> map_service_status(std::string_view service_status);

// Not found for "RFQ recipient"; database errors as they come.
JobSyncOutcome sync_service_job(db::Connection& db, int64_t recipient_id,
                                const JobSyncInput& input);

}  // namespace loomaris::dispatch
