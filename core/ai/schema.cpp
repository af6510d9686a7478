#include "ai/schema.hpp"

#include "ai/bridge_jobs.hpp"
#include "db/migrations.hpp"

namespace loomaris::ai {

namespace {

const char* const kFirstVersionTables = R"SQL(
CREATE TABLE jobs (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  core TEXT NOT NULL,
  payload_json TEXT NOT NULL DEFAULT '{}',
  status TEXT NOT NULL DEFAULT 'queued',
  result_json TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

// Runs of a job that ended without an outcome; the job fails at the cap.
// The program that took the job from the queue last (its name): a running
// job is that program's while it runs, and no other start requeues it.
const db::ColumnList kJobColumns = {
    {"attempts", "INTEGER NOT NULL DEFAULT 0"},
    {"claimed_by", "TEXT"},
};

void every_start(db::Connection& db) {
  db::ensure_columns(db, "jobs", kJobColumns);
}

}  // namespace

db::AreaSchema area_schema() {
  return {.first_version = kFirstVersionTables,
          .every_start = every_start,
          .made_when_used = create_bridge_table};
}

}  // namespace loomaris::ai
