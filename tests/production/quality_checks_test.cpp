// Quality checks: the outcome of each stage and result on an order in each
// status, the vendor's events and its blacklisting at the second fail, who may
// record a check (anyone named and enabled), and refusals and failures that
// leave no check, no vendor event and no move behind (read back by the sqlite3
// shell).
#include <gtest/gtest.h>

#include <string>

#include "production/production_fixture.hpp"

namespace loomaris::production {
namespace {

using testing::ProductionWorkspace;
using testing::reply_text;
using testing::workspace_sqlite;

// Posts quality checks to orders in chosen statuses and compares the reply, the order, the check
// rows and the vendor's fail events. GoogleTest builds a new fixture for each test, so workspaces,
// order numbers and fail counts start afresh. Orders are placed by the direct road and then pushed
// into a status by SQL, after which checks go through the real route. The refusal and failure
// tests take a full text dump before and after, so a changed value shows as well as a new row.
class QualityChecks : public ::testing::Test {
 protected:
  // Users 5 and 7 are disabled, one of them a CEO, so refusals can show that rank does not
  // outweigh a disabled account. User 6 is enabled and holds a warehouse role.
  void SetUp() override {
    ws.db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES "
        "(5, 'joya', 'Merchandiser', 'x', 0, 1), (6, 'sabbir', 'Warehouse Manager', 'x', 0, 0), "
        "(7, 'rina', 'CEO', 'x', 1, 1)");
  }
  // Writes the status straight into the table, bypassing the transition route and whatever it
  // would demand on the way. Orders are numbered in call order, which the refusal texts rely on.
  int64_t order_in(const std::string& status) {
    const int64_t id = ws.place_direct(ws.version_id);
    ws.db().execute("UPDATE production_orders SET status = ?1 WHERE id = ?2", status, id);
    return id;
  }
  // Takes the id as text so that a test can send a path segment that is not a number, such as "x".
  ApiReply qc(const std::string& id, Json body) {
    return ws.call("POST", "/api/v1/production/orders/" + id + "/qc", std::move(body));
  }
  ApiReply check(int64_t id, const std::string& stage, const std::string& result) {
    return qc(std::to_string(id), Json{{"stage", stage}, {"result", result}, {"actor_id", 4}});
  }
  // The checks, the vendor's events and flag, and every order's status.
  std::string stored() {
    // Selects whole rows rather than counts, and includes updated_at, so an order that was touched
    // without changing status is noticed too.
    return workspace_sqlite(ws.dir(),
                            "SELECT * FROM production_qc_checks; SELECT * FROM vendor_qc_events; "
                            "SELECT id, blacklisted FROM vendors; SELECT id, status, updated_at "
                            "FROM production_orders;");
  }
  ProductionWorkspace ws;
};

// Two effects are tested independently: whether the order moves and whether the vendor gets an
// event. In these cases only a final check on a qc_pending order moves it, while a final fail is
// held against the vendor even when the order is ready or shipped and stays where it is.
TEST_F(QualityChecks, WhatEachCheckDoesToTheOrderAndTheVendor) {
  struct Case {
    std::string status, stage, result;
    std::string after;  // the order's status
    bool vendor_event;
  };
  const Case cases[] = {
      {"qc_pending", "final", "pass", "ready", false},
      {"qc_pending", "final", "fail", "qc_failed", true},
      {"qc_pending", "inline", "pass", "qc_pending", false},
      {"qc_pending", "inline", "fail", "qc_pending", false},
      {"in_production", "final", "pass", "in_production", false},
      {"placed", "inline", "fail", "placed", false},
      {"qc_failed", "final", "pass", "qc_failed", false},
      {"ready", "final", "fail", "ready", true},
      {"shipped", "final", "fail", "shipped", true},
  };
  for (const auto& c : cases) {
    // Each case starts from a vendor with no events, so none is blacklisted.
    ws.db().execute("UPDATE vendors SET blacklisted = 0");
    // Keeps fail_count at 1 for each failing case. Without the reset the table's second final fail
    // would count 2 and blacklist the vendor.
    ws.db().exec("DELETE FROM vendor_qc_events");
    const int64_t id = order_in(c.status);
    const std::string label = c.status + " " + c.stage + " " + c.result;
    auto reply = check(id, c.stage, c.result);
    ASSERT_EQ(reply.status, 200) << label << " " << reply.body.dump();
    EXPECT_EQ(reply.body["status"], c.after) << label;
    const Json& outcome = reply.body["qc_outcome"];
    EXPECT_EQ(outcome["order_status"], c.after) << label;
    // The newest check on this order must be the one the reply names. Orders are new for each
    // case, so no earlier check can match.
    EXPECT_EQ(outcome["check_id"],
              ws.count("SELECT max(id) FROM production_qc_checks WHERE production_order_id = " +
                       std::to_string(id)))
        << label;
    // The view lists checks with the latest at the end.
    EXPECT_EQ(reply.body["qc_checks"].back()["result"], c.result) << label;
    if (c.vendor_event) {
      EXPECT_EQ(outcome["vendor_qc"],
                (Json{{"blacklisted_now", false},
                      {"event_id", ws.count("SELECT max(id) FROM vendor_qc_events")},
                      {"fail_count", 1}}))
          << label;
    } else {
      // The key is null when no event was recorded, rather than an object with a zero count.
      EXPECT_TRUE(outcome["vendor_qc"].is_null()) << label;
    }
    EXPECT_EQ(ws.count("SELECT count(*) FROM vendor_qc_events"), c.vendor_event ? 1 : 0) << label;
    // Reads the status from the table as well, since the reply alone would not prove that the move
    // was stored.
    EXPECT_EQ(ws.text("SELECT status FROM production_orders WHERE id = " + std::to_string(id)),
              c.after)
        << label;
  }
}

// The three orders share one vendor, so the fails add up across orders. The third order is ready
// and does not move, yet its fail still counts.
TEST_F(QualityChecks, TheSecondFailBlacklistsTheVendor) {
  const int64_t first = order_in("qc_pending");
  const int64_t second = order_in("qc_pending");
  const int64_t third = order_in("ready");
  // Sends the optional fields too, including an empty checkpoint_key, so the stored row below can
  // be compared column by column.
  auto body = [](std::string aql) {
    return Json{{"stage", "final"}, {"result", "fail"},     {"actor_id", 2},
                {"aql_level", aql}, {"note", "open seams"}, {"checkpoint_key", ""}};
  };
  struct Step {
    int64_t order;
    std::string vendor_qc;  // fail_count blacklisted_now
  };
  // blacklisted_now marks the moment of crossing, not the current state: it is true at the second
  // fail and false again at the third, when the vendor is already blacklisted.
  const Step steps[] = {{first, "1 false"}, {second, "2 true"}, {third, "3 false"}};
  for (const auto& step : steps) {
    auto reply = qc(std::to_string(step.order), body("2.5"));
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    const Json& v = reply.body["qc_outcome"]["vendor_qc"];
    EXPECT_EQ(v["fail_count"].dump() + " " + v["blacklisted_now"].dump(), step.vendor_qc);
  }
  // The check as stored, with the checker and an empty checkpoint key kept as sent.
  EXPECT_EQ(workspace_sqlite(ws.dir(),
                             "SELECT production_order_id, quote(checkpoint_key), stage, result, "
                             "aql_level, note, checked_by_user_id FROM production_qc_checks ORDER "
                             "BY id LIMIT 1; SELECT group_concat(result || ':' || style_id || ':' "
                             "|| aql_level, ' ') FROM vendor_qc_events; SELECT blacklisted FROM "
                             "vendors;"),
            std::to_string(first) +
                "|''|final|fail|2.5|open seams|2\nfail:1:2.5 fail:1:2.5 "
                "fail:1:2.5\n1\n");
  // A blacklisted vendor shows in the order's view.
  EXPECT_EQ(ws.order(first).body["vendor_blacklisted"], true);
}

TEST_F(QualityChecks, RefusalsWriteNothing) {
  // Creation order fixes the numbers: pending is PJ-01-PO-1, completed PJ-01-PO-2 and cancelled
  // PJ-01-PO-3, as the expected texts have them.
  const int64_t pending = order_in("qc_pending");
  const int64_t done = order_in("completed");
  const int64_t cancelled = order_in("cancelled");
  const std::string seg = std::to_string(pending);
  // An old timestamp makes an unwanted update visible. Left at the current time, a touch within
  // the same second would store the same text.
  ws.db().exec("UPDATE production_orders SET updated_at = '2000-01-01 00:00:00'");
  const std::string before = stored();
  // Defaults to a final fail, which on the pending order would add a check, move the order and add
  // a vendor event, so a refusal that leaked any of these would show. A null actor leaves the key
  // out altogether.
  auto body = [](Json actor, std::string stage = "final", std::string result = "fail") {
    Json out{{"stage", stage}, {"result", result}};
    if (!actor.is_null()) out["actor_id"] = std::move(actor);
    return out;
  };
  const std::string disabled = " is disabled — a disabled account cannot record a quality check";
  const std::string no_actor =
      "400 validation: validation error: recording QC names the person who checked — field "
      "'actor_id' is required";
  struct Case {
    std::string id;
    Json body;
    std::string expected;
  };
  // A missing actor, "1" and 1.0 all get the same answer: only a JSON integer names a person.
  // Stage and result are matched exactly, so "Final" and "passed" are refused.
  const Case cases[] = {
      {"x", body(1), "400 validation: invalid id: x"},
      {seg, Json::array(), "400 validation: request body must be a JSON object"},
      {seg, Json{{"result", "fail"}, {"actor_id", 1}},
       "400 validation: missing or empty field: stage"},
      {seg, Json{{"stage", "final"}, {"result", " "}, {"actor_id", 1}},
       "400 validation: missing or empty field: result"},
      {"999", body(1), "404 not_found: production order not found: id 999"},
      {seg, body(nullptr), no_actor},
      {seg, body("1"), no_actor},
      {seg, body(1.0), no_actor},
      {seg, body(77), "404 not_found: user not found: id 77"},
      {seg, body(5), "403 forbidden: forbidden: joya" + disabled},
      {seg, body(7), "403 forbidden: forbidden: rina" + disabled},
      {std::to_string(done), body(1),
       "409 invalid_transition: invalid status transition: order PJ-01-PO-2 is completed — QC "
       "is closed on it"},
      {std::to_string(cancelled), body(1),
       "409 invalid_transition: invalid status transition: order PJ-01-PO-3 is cancelled — QC "
       "is closed on it"},
      {seg, body(1, "Final"),
       "400 validation: validation error: QC stage must be \"inline\" or \"final\""},
      {seg, body(1, "final", "passed"),
       "400 validation: validation error: QC result must be \"pass\" or \"fail\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reply_text(qc(c.id, c.body)), c.expected) << c.id << " " << c.body.dump();
    EXPECT_EQ(stored(), before) << c.body.dump();
  }
  // Done last, because the switch refuses the otherwise valid body as well.
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('production', 1)");
  EXPECT_EQ(testing::error_code(qc(seg, body(1))), "module_switched_off");
  EXPECT_EQ(stored(), before);
}

// A check names a person, whatever the role: the label's inspector may be
// the warehouse manager or a designer. Each is recorded as the checker.
TEST_F(QualityChecks, AnyNamedEnabledUserRecordsACheck) {
  ws.db().exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES "
      "(8, 'tahmina', 'Pattern Master', 'x', 0, 0), (9, 'nusrat', 'Marketer', 'x', 0, 0)");
  // An inline pass does not move the order, so one order can take all seven checks in turn.
  const int64_t id = order_in("in_production");
  struct Case {
    int64_t actor;
    const char* role;
  } cases[] = {{1, "CEO"},          {2, "Project Manager"},   {3, "Designer"},
               {4, "Merchandiser"}, {6, "Warehouse Manager"}, {8, "Pattern Master"},
               {9, "Marketer"}};
  for (const auto& c : cases) {
    auto reply = qc(std::to_string(id),
                    Json{{"stage", "inline"}, {"result", "pass"}, {"actor_id", c.actor}});
    ASSERT_EQ(reply.status, 200) << c.role << " " << reply.body.dump();
  }
  // Finds each role through checked_by_user_id, which proves that the stored checker is the actor
  // sent. The inner ORDER BY keeps the roles in the order the checks were recorded.
  EXPECT_EQ(workspace_sqlite(ws.dir(),
                             "SELECT group_concat(role, ',') FROM (SELECT u.role FROM "
                             "production_qc_checks q JOIN users u ON u.id = q.checked_by_user_id "
                             "ORDER BY q.id);"),
            "CEO,Project Manager,Designer,Merchandiser,Warehouse Manager,Pattern Master,"
            "Marketer\n");
}

TEST_F(QualityChecks, AFailedVendorEventTakesTheCheckAndTheMoveBack) {
  // The order's vendor is gone: the vendor event fails after the check's
  // insert, and neither the check nor the move stays for a retry to repeat.
  const int64_t id = order_in("qc_pending");
  // Foreign keys are switched off just for the delete, since the order still refers to this
  // vendor, and back on so that the request runs under the usual enforcement.
  ws.db().exec("PRAGMA foreign_keys = OFF; DELETE FROM vendors; PRAGMA foreign_keys = ON;");
  const std::string before = stored();
  EXPECT_EQ(reply_text(check(id, "final", "fail")),
            "404 not_found: vendor not found: id " + std::to_string(ws.vendor_id));
  // The dump must match in full: no check row, and the order still qc_pending with its old
  // updated_at. This holds only if check, move and vendor event succeed or fail together.
  EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace loomaris::production
