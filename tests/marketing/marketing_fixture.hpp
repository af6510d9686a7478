// Workspaces for the marketing suite: the users the marketing guards tell
// apart, two seasons (the first with a showroom date), styles and campaigns
// made with plain SQL, and short callers of the copy routes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

// One refused request: what it is, how it is called, and its reply's status and message.
struct Refusal {
  std::string what;
  std::function<ApiReply()> call;
  uint16_t status;
  std::string message;
};

inline void expect_refusals(const std::vector<Refusal>& refusals) {
  for (const Refusal& r : refusals) {
    ApiReply reply = r.call();
    EXPECT_EQ(reply.status, r.status) << r.what;
    EXPECT_EQ(error_message(reply), r.message) << r.what;
  }
}

class MarketingWorkspace : public TestWorkspace {
 public:
  static constexpr int64_t kCeo = 1;
  static constexpr int64_t kProjectManager = 2;
  static constexpr int64_t kMarketer = 3;
  static constexpr int64_t kDesigner = 4;

  // Seasons 1 "Eid 2027" (showroom 2027-03-10) and 2 "Winter 2027" (no date).
  MarketingWorkspace() {
    db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES "
        "(1, 'nadia', 'CEO', 'x', 1, 0), (2, 'karim', 'Project Manager', 'x', 0, 0), "
        "(3, 'mitu', 'Marketer', 'x', 0, 0), (4, 'sara', 'Designer', 'x', 0, 0);"
        "INSERT INTO seasons (id, name, showroom_date) VALUES (1, 'Eid 2027', '2027-03-10'), "
        "(2, 'Winter 2027', NULL);");
  }
  db::Connection& db() { return core().db; }

  int64_t style(const std::string& code, std::optional<double> price, int64_t season_id = 1,
                const std::string& name = "Linen Panjabi") {
    db().execute("INSERT INTO styles (season_id, code, name, target_price) VALUES (?1, ?2, ?3, ?4)",
                 season_id, code, name, price);
    return db().last_insert_rowid();
  }
  int64_t campaign(int64_t style_id, int64_t season_id = 1,
                   std::optional<std::string> extra_info = std::nullopt) {
    db().execute(
        "INSERT INTO marketing_campaigns (season_id, style_id, name, extra_info) "
        "VALUES (?1, ?2, 'Eid launch', ?3)",
        season_id, style_id, extra_info);
    return db().last_insert_rowid();
  }

  // A route of one copy: /marketing/campaigns/{id}/copies/{key}{tail}.
  ApiReply copy_call(const std::string& method, int64_t campaign_id, const std::string& key,
                     const std::string& tail, std::optional<Json> body = std::nullopt) {
    return call(
        method,
        "/api/v1/marketing/campaigns/" + std::to_string(campaign_id) + "/copies/" + key + tail,
        std::move(body));
  }
  ApiReply write_text(int64_t campaign_id, const std::string& key, const std::string& text,
                      std::optional<int64_t> actor = kMarketer) {
    Json body{{"text", text}};
    if (actor) body["actor_id"] = *actor;
    return copy_call("PUT", campaign_id, key, "", body);
  }
  ApiReply approve(int64_t campaign_id, const std::string& key, int64_t actor = kCeo) {
    return copy_call("POST", campaign_id, key, "/approve", Json{{"actor_id", actor}});
  }
  ApiReply mark_posted(int64_t campaign_id, const std::string& key, int64_t actor = kCeo) {
    return copy_call("POST", campaign_id, key, "/mark-posted", Json{{"actor_id", actor}});
  }
  ApiReply decide(int64_t copy_id, const std::string& decision, int64_t actor = kCeo) {
    return call("POST", "/api/v1/approvals/marketing/" + std::to_string(copy_id),
                Json{{"decision", decision}, {"actor_id", actor}});
  }

  // The sqlite3 shell's rows for a query on the workspace's database.
  std::string sqlite(const std::string& sql) { return workspace_sqlite(dir(), sql); }
  // Every marketing row and audit row, for "nothing written".
  std::string marketing_rows() {
    return sqlite(
        "SELECT * FROM marketing_copies ORDER BY id; SELECT * FROM marketing_channels ORDER BY "
        "id; SELECT * FROM marketing_campaigns ORDER BY id; SELECT * FROM message_templates "
        "ORDER BY id; SELECT count(*) FROM assets; SELECT count(*) FROM jobs; "
        "SELECT action, detail FROM audit_log WHERE action LIKE 'marketing.%' ORDER BY id;");
  }
};

}  // namespace loomaris::testing
