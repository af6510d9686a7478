// The web bridge's own record: one row of `bridge_jobs` for every web-studio
// job this PC has taken, keyed by the web job id as compact JSON text (the
// number 42 as `42`, the text job-7 as `"job-7"`), with the local design job
// that carries it.
//
// States: running (a local job carries it; the poll reports its outcome),
// error_pending (it could not start here; `error` waits to be reported),
// completed (the service accepted an outcome) and cancelled. The first two
// are open. Rows are never deleted.
//
// The table is not part of the schema: every operation first creates it when
// it is missing. Each takes the core's connection; the caller holds the core
// lock. Failures are CoreErrors; each write is one statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"

namespace loomaris::ai {

inline constexpr std::string_view kBridgeRunning = "running";
inline constexpr std::string_view kBridgeErrorPending = "error_pending";
inline constexpr std::string_view kBridgeCompleted = "completed";
inline constexpr std::string_view kBridgeCancelled = "cancelled";

struct BridgeJob {
  std::string bridge_id;  // the web job id as compact JSON text
  std::optional<int64_t> local_job_id;
  std::string state;
  std::optional<std::string> error;
};

// The stored key of a web job id.
std::string bridge_key(const Json& web_job_id);
// The web job id a stored key names; null when the text does not parse.
Json web_job_id_of(const BridgeJob& row);

// Creates the table when it is missing.
void create_bridge_table(db::Connection& db);

// Creates the table when missing; the open rows, oldest first (created_at,
// then bridge_id).
std::vector<BridgeJob> ensure_bridge_table(db::Connection& db);

// The running row with the latest created_at, if any; writes nothing (no
// table yet: none).
std::optional<BridgeJob> newest_running_bridge_job(db::Connection& db);

// Writes the row of the web job: a new one, or the existing one with its
// local job, state and error replaced (created_at kept).
void upsert_bridge_job(db::Connection& db, const Json& web_job_id,
                       std::optional<int64_t> local_job_id, std::string_view state,
                       const std::optional<std::string>& error);

// Sets the row's state whatever it was; an id without a row changes nothing.
void mark_bridge_job_cancelled(db::Connection& db, const Json& web_job_id);
void mark_bridge_job_completed(db::Connection& db, const Json& web_job_id);

}  // namespace loomaris::ai
