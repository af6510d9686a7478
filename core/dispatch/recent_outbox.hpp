// The newest outbox rows as the support bundle reports them: what was sent,
// how it stands and its last error, without payloads or recipients.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"

namespace loomaris::dispatch {

struct RecentOutboxRow {
  int64_t id = 0;
  std::string kind;
  std::string state;
  int64_t attempts = 0;
  std::optional<std::string> last_error;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
};

// The `limit` newest rows, newest first.
std::vector<RecentOutboxRow> list_recent_outbox(db::Connection& db, int64_t limit);

}  // namespace loomaris::dispatch
