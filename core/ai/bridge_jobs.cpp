/*
 * Stores and finds the bridge_jobs rows that tie web jobs to local design jobs. Ids pass through
 * bridge_key on the way in and web_job_id_of on the way out, so the key text must stay the same
 * for the same id. Rows enter through the upsert and are closed by a change of state, which takes
 * them out of the open rows that sync and poll work on.
 */
#include "ai/bridge_jobs.hpp"

#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"

namespace loomaris::ai {

namespace {

// Has no effect on a table that already exists, so a column added here would not reach it.
constexpr const char* kCreateBridgeJobs =
    "CREATE TABLE IF NOT EXISTS bridge_jobs ("
    "bridge_id TEXT PRIMARY KEY, "
    "local_job_id INTEGER, "
    "state TEXT NOT NULL, "
    "error TEXT, "
    "created_at TEXT NOT NULL DEFAULT (datetime('now')), "
    "updated_at TEXT NOT NULL DEFAULT (datetime('now')))";

BridgeJob map_bridge_row(const db::Statement& row) {
  // Reads by position: both SELECTs below must keep this column order.
  return BridgeJob{row.get_text(0), row.get_opt_int64(1), row.get_text(2), row.get_opt_text(3)};
}

void set_bridge_state(db::Connection& db, const Json& web_job_id, std::string_view state) {
  create_bridge_table(db);
  db.execute("UPDATE bridge_jobs SET state = ?1, updated_at = datetime('now') WHERE bridge_id = ?2",
             state, bridge_key(web_job_id));
}

}  // namespace

std::string bridge_key(const Json& web_job_id) {
  // The quotes of a JSON text stay in the key, so 42 and "42" are two different rows.
  return json::to_compact(web_job_id);
}

Json web_job_id_of(const BridgeJob& row) {
  return json::parse_text(row.bridge_id);
}

void create_bridge_table(db::Connection& db) {
  db.exec(kCreateBridgeJobs);
}

std::vector<BridgeJob> ensure_bridge_table(db::Connection& db) {
  create_bridge_table(db);
  // The states are spelled out here and must match kBridgeRunning and kBridgeErrorPending.
  // bridge_id settles the order of rows created in the same second.
  return db.query_rows(
      "SELECT bridge_id, local_job_id, state, error FROM bridge_jobs "
      "WHERE state IN ('running', 'error_pending') ORDER BY created_at, bridge_id",
      map_bridge_row);
}

std::optional<BridgeJob> newest_running_bridge_job(db::Connection& db) {
  // A status read creates nothing (that would wait for another program's
  // write lock): no table yet is no job yet.
  if (!db.table_exists("bridge_jobs")) return std::nullopt;
  return db.query_row(
      "SELECT bridge_id, local_job_id, state, error FROM bridge_jobs WHERE state = 'running' "
      "ORDER BY created_at DESC LIMIT 1",
      map_bridge_row);
}

void upsert_bridge_job(db::Connection& db, const Json& web_job_id,
                       std::optional<int64_t> local_job_id, std::string_view state,
                       const std::optional<std::string>& error) {
  create_bridge_table(db);
  // created_at is left out of the update, so a rewritten row keeps its place in the oldest-first
  // order. Passing no local job clears the stored one, as report_bridge_error does.
  db.execute(
      "INSERT INTO bridge_jobs (bridge_id, local_job_id, state, error) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT(bridge_id) DO UPDATE SET local_job_id = excluded.local_job_id, "
      "state = excluded.state, error = excluded.error, updated_at = datetime('now')",
      bridge_key(web_job_id), local_job_id, state, error);
}

void mark_bridge_job_cancelled(db::Connection& db, const Json& web_job_id) {
  set_bridge_state(db, web_job_id, kBridgeCancelled);
}

void mark_bridge_job_completed(db::Connection& db, const Json& web_job_id) {
  set_bridge_state(db, web_job_id, kBridgeCompleted);
}

}  // namespace loomaris::ai
