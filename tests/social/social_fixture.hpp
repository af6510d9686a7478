// Workspaces for the social suite: the users the social guards tell apart, the
// database clock fixed on 2025-12-16 (Victory Day), posts written straight
// into the table in any state, jobs finished as the job worker would leave
// them, and short readers through the sqlite3 shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ai/jobs.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "support/fixed_clock.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

class SocialWorkspace : public TestWorkspace {
 public:
  static constexpr int64_t kCeo = 1;
  static constexpr int64_t kProjectManager = 2;
  static constexpr int64_t kMarketer = 3;
  static constexpr int64_t kDesigner = 4;

  // The built-in days as the schema step numbers them.
  static constexpr int64_t kEkushey = 1;
  static constexpr int64_t kValentine = 2;
  static constexpr int64_t kEidFitr = 3;
  static constexpr int64_t kIndependence = 4;
  static constexpr int64_t kVictory = 9;
  static constexpr int64_t kChristmas = 10;
  static constexpr int64_t kNewYear = 11;

  test::FixedClock clock{"2025-12-16T10:00:00Z"};

  SocialWorkspace() {
    db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES "
        "(1, 'nadia', 'CEO', 'x', 1, 0), (2, 'imran', 'Project Manager', 'x', 0, 0), "
        "(3, 'mitu', 'Marketer', 'x', 0, 0), (4, 'sara', 'Designer', 'x', 0, 0);");
  }
  db::Connection& db() { return core().db; }

  // A post row as earlier requests would have left it; the id.
  int64_t post(int64_t day_id, int64_t year, const std::string& status,
               const std::string& text = "Words for the day",
               std::optional<std::string> scheduled_for = std::nullopt,
               std::optional<std::string> approved_at = std::nullopt) {
    db().execute(
        "INSERT INTO social_posts (day_id, year, text, status, scheduled_for, approved_at, "
        "approved_by_user_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
        "CASE WHEN ?6 IS NULL THEN NULL ELSE 1 END, '2025-12-01 09:00:00', '2025-12-01 09:00:00')",
        day_id, year, text, status, scheduled_for, approved_at);
    return db().last_insert_rowid();
  }

  // A "copy" job finished the way the job worker records it.
  int64_t text_job(const std::string& purpose, const std::string& status,
                   const std::optional<Json>& result) {
    const int64_t id = ai::enqueue_job(db(), "copy", ai::kCoreLanguage, Json{{"purpose", purpose}});
    if (status != "queued") ai::set_job_status(db(), id, status, result);
    return id;
  }

  ApiReply put_post(int64_t day_id, Json body) {
    return call("PUT", "/api/v1/social/posts/" + std::to_string(day_id), std::move(body));
  }
  ApiReply post_move(int64_t day_id, const std::string& move, std::optional<Json> body) {
    return call("POST", "/api/v1/social/posts/" + std::to_string(day_id) + "/" + move,
                std::move(body));
  }
  ApiReply calendar(const std::string& query = "") {
    return call("GET", "/api/v1/social/days" + query);
  }

  // The sqlite3 shell's rows for a query on the workspace's database.
  std::string sqlite(const std::string& sql) { return workspace_sqlite(dir(), sql); }
  // Every row a social request may write, for "nothing written".
  std::string written() {
    return sqlite(
        "SELECT * FROM social_posts ORDER BY id; SELECT id, key, name, custom_date FROM "
        "social_days WHERE custom = 1 ORDER BY id; SELECT id, kind, job_id FROM assets ORDER BY "
        "id; SELECT id, status FROM jobs ORDER BY id; SELECT count(*) FROM audit_log WHERE action "
        "LIKE 'social.%';");
  }
};

}  // namespace loomaris::testing
