// Moving production orders by request: the move table for each role, the
// refusals with their texts and nothing written, the audit row, and the
// service mirror from a job synchronisation's status word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/job_sync.hpp"
#include "production/order_status.hpp"
#include "production/production_fixture.hpp"

namespace loomaris::production {
namespace {

using testing::ProductionWorkspace;
using testing::reply_text;

// Users 1–4 of the fixture and two Warehouse Managers, the second disabled.
class Transitions : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES "
        "(5, 'sabbir', 'Warehouse Manager', 'x', 0, 0), (6, 'tania', 'Warehouse Manager', 'x', 0, "
        "1)");
  }
  // A fresh direct order in `status`.
  int64_t order_in(const std::string& status) {
    // The status is written by SQL and not by requests, so a status such as completed is reached
    // in one step and no 'production.transition' audit row is left behind to spoil
    // transition_audits().
    int64_t id = ws.place_direct(ws.version_id);
    ws.db().execute("UPDATE production_orders SET status = ?1 WHERE id = ?2", status, id);
    return id;
  }
  std::string status_of(int64_t id) {
    return ws.text("SELECT status FROM production_orders WHERE id = " + std::to_string(id));
  }
  int64_t transition_audits() {
    return ws.count("SELECT count(*) FROM audit_log WHERE action = 'production.transition'");
  }
  ProductionWorkspace ws;
};

TEST_F(Transitions, TheMoveTableForEachRole) {
  // Status codes for: no actor, CEO, Project Manager, Designer, Merchandiser,
  // Warehouse Manager, disabled Warehouse Manager.
  const std::vector<std::optional<int64_t>> actors = {std::nullopt, 1, 2, 3, 4, 5, 6};
  struct Case {
    std::string from, to, expected;
  };
  // Read a row by position in `actors`: "400 200 200 403 403 403 403" for a cancel means that no
  // actor is a bad request, the CEO and the Project Manager succeed, and the rest are forbidden.
  // The Warehouse Manager, in sixth place, gets 200 only for ready → shipped. qc_pending → ready
  // is 409 in all seven places, so that move is refused before a role or a missing actor counts.
  const Case cases[] = {
      {"placed", "in_production", "200 200 200 403 200 403 403"},
      {"placed", "cancelled", "400 200 200 403 403 403 403"},
      {"in_production", "qc_pending", "200 200 200 403 200 403 403"},
      {"in_production", "cancelled", "400 200 200 403 403 403 403"},
      {"qc_pending", "ready", "409 409 409 409 409 409 409"},
      {"qc_pending", "qc_failed", "200 200 200 403 200 403 403"},
      {"qc_pending", "cancelled", "400 200 200 403 403 403 403"},
      {"qc_failed", "in_production", "200 200 200 403 200 403 403"},
      {"qc_failed", "cancelled", "400 200 200 403 403 403 403"},
      {"ready", "shipped", "200 200 200 403 200 200 403"},
      {"ready", "cancelled", "400 200 200 403 403 403 403"},
      {"shipped", "completed", "200 200 200 403 200 403 403"},
      {"shipped", "cancelled", "400 200 200 403 403 403 403"},
  };
  for (const auto& c : cases) {
    std::string got;
    for (const auto& actor : actors) {
      // A new order per actor, because a move that succeeds would leave the next actor starting
      // from another status.
      const int64_t id = order_in(c.from);
      Json body{{"status", c.to}};
      if (actor) body["actor_id"] = *actor;
      auto reply = ws.transition(id, body);
      got += (got.empty() ? "" : " ") + std::to_string(reply.status);
      EXPECT_EQ(status_of(id), reply.status == 200 ? c.to : c.from) << c.from << "→" << c.to;
    }
    EXPECT_EQ(got, c.expected) << c.from << " → " << c.to;
  }

  // Every pair the table does not list is refused, whoever asks.
  for (std::string_view from : ProductionOrderStatus::all) {
    for (std::string_view to : ProductionOrderStatus::all) {
      // A pair in `cases` is skipped because the first loop has tried it. With the eight statuses
      // that the refusal text names, 64 ordered pairs less the 13 listed leave 51, among them
      // moves to the same status and moves out of completed and cancelled.
      bool listed = false;
      for (const auto& c : cases) listed = listed || (c.from == from && c.to == to);
      if (listed) continue;
      const int64_t id = order_in(std::string(from));
      // The CEO asks, who may make every listed move except qc_pending → ready, so 409 here comes
      // from the pair and not from the role.
      auto reply = ws.transition(id, Json{{"status", to}, {"actor_id", 1}});
      EXPECT_EQ(reply.status, 409) << from << " → " << to;
      EXPECT_EQ(status_of(id), from);
    }
  }
}

TEST_F(Transitions, AMoveAnswersTheDetailViewAndIsAudited) {
  const int64_t id = order_in("placed");
  // Backdated so that the later comparison works even when placing and moving fall within the same
  // second.
  ws.db().exec("UPDATE production_orders SET updated_at = '2000-01-01 00:00:00'");
  auto reply = ws.transition(id, Json{{"status", "in_production"}, {"actor_id", 4}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["status"], "in_production");
  EXPECT_EQ(reply.body["id"], id);
  EXPECT_NE(ws.text("SELECT updated_at FROM production_orders"), "2000-01-01 00:00:00");
  // The text depends on this being the first order of the workspace, with id 1 and number PO-1. In
  // SQLite NULL || text is NULL, so a row without a user would not produce the expected string.
  EXPECT_EQ(ws.text("SELECT user_id || ' ' || detail FROM audit_log WHERE action = "
                    "'production.transition'"),
            "4 {\"from\":\"placed\",\"order_no\":\"PJ-01-PO-1\",\"production_order_id\":1,"
            "\"to\":\"in_production\"}");
  // Without an actor the row names no user.
  ASSERT_EQ(ws.transition(id, Json{{"status", "qc_pending"}, {"actor_id", "4"}}).status, 200);
  // The move before this one sent actor_id as the string "4". It was accepted but recorded with a
  // NULL user, so an id that is not an integer counts as no actor. The first move has user 4 and
  // stays outside the count.
  EXPECT_EQ(ws.count("SELECT count(*) FROM audit_log WHERE action = 'production.transition' AND "
                     "user_id IS NULL"),
            1);
}

TEST_F(Transitions, RefusalsWithTheirTextsWriteNothing) {
  // The order of these six lines matters: the expected texts name PJ-01-PO-1, PO-3 and PO-4 for
  // placed, in_production and done.
  const int64_t placed = order_in("placed");
  const int64_t pending = order_in("qc_pending");
  const int64_t in_production = order_in("in_production");
  const int64_t done = order_in("completed");
  const int64_t linked = order_in("placed");
  const int64_t linked_failed = order_in("qc_failed");
  const int64_t r = ws.accepted_recipient();
  // One order per recipient and kind: the failed one is the sample.
  ws.db().execute(
      "UPDATE production_orders SET rfq_recipient_id = ?1, order_kind = CASE id WHEN ?3 THEN "
      "'sample' ELSE order_kind END WHERE id IN (?2, ?3)",
      r, linked, linked_failed);
  ws.db().execute("INSERT INTO job_sync_state (rfq_recipient_id, service_job_id) VALUES (?1, 'j')",
                  r);
  // Must follow the setup of the orders, since a check near the end takes any other updated_at as
  // a write made by a refused request.
  ws.db().exec("UPDATE production_orders SET updated_at = '2000-01-01 00:00:00'");
  const std::string lifecycle =
      " — the lifecycle is placed → in_production → qc_pending → ready → shipped → completed, "
      "with the QC rework loop back to in_production";
  const std::string service_text =
      "409 invalid_transition: invalid status transition: this order rides a live service job — "
      "the vendor starts production on their job page and the move mirrors here; staff do not "
      "set it locally";

  struct Case {
    std::string id;
    Json body;
    std::string expected;
  };
  auto seg = [](int64_t id) { return std::to_string(id); };
  // Some bodies hold two faults to fix which check answers first: unknown order 99 with the
  // unknown status "lost" gives 404, so the order is looked up before the status is judged.
  // "Cancelled" fails, so the status words are case-sensitive. The linked cases use actor 1, who
  // could otherwise make the move, so the service job alone is the reason.
  const Case cases[] = {
      {"x", Json{{"status", "cancelled"}}, "400 validation: invalid id: x"},
      {seg(placed), Json::array(), "400 validation: request body must be a JSON object"},
      {seg(placed), Json::object(), "400 validation: missing or empty field: status"},
      {seg(placed), Json{{"status", " "}}, "400 validation: missing or empty field: status"},
      {"99", Json{{"status", "lost"}}, "404 not_found: production order not found: id 99"},
      {seg(placed), Json{{"status", "Cancelled"}},
       "400 validation: validation error: order status must be one of: placed, in_production, "
       "qc_pending, qc_failed, ready, shipped, completed, cancelled"},
      {seg(placed), Json{{"status", "placed"}},
       "409 invalid_transition: invalid status transition: order PJ-01-PO-1 cannot move from "
       "placed to placed" +
           lifecycle},
      {seg(done), Json{{"status", "cancelled"}, {"actor_id", 1}},
       "409 invalid_transition: invalid status transition: order PJ-01-PO-4 cannot move from "
       "completed to cancelled" +
           lifecycle},
      {seg(in_production), Json{{"status", "ready"}},
       "409 invalid_transition: invalid status transition: order PJ-01-PO-3 cannot move from "
       "in_production to ready" +
           lifecycle},
      {seg(pending), Json{{"status", "ready"}, {"actor_id", 1}},
       "409 invalid_transition: invalid status transition: an order reaches Ready by passing its "
       "final QC — record the QC result and the order moves itself"},
      {seg(linked), Json{{"status", "in_production"}, {"actor_id", 1}}, service_text},
      {seg(linked_failed), Json{{"status", "in_production"}, {"actor_id", 1}}, service_text},
      {seg(placed), Json{{"status", "cancelled"}},
       "400 validation: validation error: cancelling an order names its actor — only the CEO "
       "and the Project Manager can cancel"},
      {seg(placed), Json{{"status", "cancelled"}, {"actor_id", 4}},
       "403 forbidden: forbidden: mitu (Merchandiser) cannot move a production order to "
       "cancelled"},
      {seg(placed), Json{{"status", "in_production"}, {"actor_id", 99}},
       "404 not_found: user not found: id 99"},
  };
  // The cases share the same orders and rely on none of them being moved by an earlier case.
  for (const auto& c : cases) {
    auto reply = ws.call("POST", "/api/v1/production/orders/" + c.id + "/transition", c.body);
    EXPECT_EQ(reply_text(reply), c.expected) << c.id << " " << c.body.dump();
  }
  // An unknown actor only answers once the move itself passes.
  EXPECT_EQ(ws.transition(placed, Json{{"status", "ready"}, {"actor_id", 99}}).status, 409);
  // This move from placed without an actor would answer 200 with the module on, so the switch is
  // what refuses it.
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('production', 1)");
  EXPECT_EQ(testing::error_code(ws.transition(placed, Json{{"status", "in_production"}})),
            "module_switched_off");

  EXPECT_EQ(ws.text("SELECT group_concat(status, ' ') FROM (SELECT status FROM "
                    "production_orders ORDER BY id)"),
            "placed qc_pending in_production completed placed qc_failed");
  EXPECT_EQ(ws.count("SELECT count(*) FROM production_orders WHERE updated_at <> '2000-01-01 "
                     "00:00:00'"),
            0);
  EXPECT_EQ(transition_audits(), 0);
  // A service-linked order may still be cancelled.
  ws.db().exec("DELETE FROM module_settings");
  // Comes last because it does write: it changes a status, which the checks above would report.
  EXPECT_EQ(ws.transition(linked, Json{{"status", "cancelled"}, {"actor_id", 2}}).status, 200);
}

// The bulk and sample orders of one recipient, one order of another; the words and what they move.
TEST_F(Transitions, TheServiceMirrorMovesTheRecipientsOrders) {
  const int64_t r = ws.accepted_recipient();
  const int64_t other = ws.accepted_recipient();
  struct Case {
    std::string word;
    std::string before;  // the statuses of the recipient's two orders
    int64_t moved;
    std::string after;
  };
  // "in production" moves the placed orders and "completed" those in in_production. So "placed
  // in_production" with "completed" gives a count of 1 and "placed qc_pending": the placed order
  // does not skip ahead. The last three words move nothing.
  const Case cases[] = {
      {"in production", "placed qc_pending", 1, "in_production qc_pending"},
      {"in production", "placed placed", 2, "in_production in_production"},
      {"completed", "placed in_production", 1, "placed qc_pending"},
      {"completed", "in_production in_production", 2, "qc_pending qc_pending"},
      {"sent", "placed in_production", 0, "placed in_production"},
      {"accepted", "placed in_production", 0, "placed in_production"},
      {"failed", "placed in_production", 0, "placed in_production"},
  };
  std::vector<int64_t> ids;
  for (int i = 0; i < 2; ++i) ids.push_back(order_in("placed"));
  const int64_t elsewhere = order_in("placed");
  ws.db().execute(
      "UPDATE production_orders SET rfq_recipient_id = ?1, order_kind = CASE id WHEN "
      "?2 THEN 'sample' ELSE 'bulk' END WHERE id <> ?3",
      r, ids[1], elsewhere);
  // in_production is the status that "completed" would advance, so an update that did not filter
  // by recipient would turn this order into qc_pending and fail the check in the loop.
  ws.db().execute(
      "UPDATE production_orders SET rfq_recipient_id = ?1, status = 'in_production' "
      "WHERE id = ?2",
      other, elsewhere);
  auto statuses = [&] {
    return ws.text(
        "SELECT group_concat(status, ' ') FROM (SELECT status FROM production_orders "
        "WHERE rfq_recipient_id = " +
        std::to_string(r) + " ORDER BY id)");
  };
  for (const auto& c : cases) {
    std::string before = c.before;
    for (int64_t id : ids) {
      // Splits the pair into one word per order. For "placed qc_pending" the first round takes
      // "placed" and keeps "qc_pending"; the second finds no space, so substr takes the whole
      // rest.
      auto word = before.substr(0, before.find(' '));
      before = before.find(' ') == std::string::npos ? "" : before.substr(before.find(' ') + 1);
      ws.db().execute("UPDATE production_orders SET status = ?1 WHERE id = ?2", word, id);
    }
    EXPECT_EQ(mirror_service_status_to_orders(ws.db(), r, c.word), c.moved) << c.word;
    EXPECT_EQ(statuses(), c.after) << c.word;
    EXPECT_EQ(status_of(elsewhere), "in_production") << c.word;
  }

  // Job synchronisation hands the recipient's new word to the mirror.
  for (int64_t id : ids) {
    // The last case left one order in in_production; both start from placed again so that the
    // first sync has two orders to move.
    ws.db().execute("UPDATE production_orders SET status = 'placed' WHERE id = ?1", id);
  }
  dispatch::sync_service_job(ws.db(), r, dispatch::JobSyncInput{"101", "In progress", {}});
  EXPECT_EQ(statuses(), "in_production in_production");
  // Works only after the "In progress" sync, because "Completed" advances orders that are already
  // in_production and would leave placed ones alone.
  dispatch::sync_service_job(ws.db(), r, dispatch::JobSyncInput{"101", "Completed", {}});
  EXPECT_EQ(statuses(), "qc_pending qc_pending");
  EXPECT_EQ(status_of(elsewhere), "in_production");
  // Moves made by the mirror change the status without a 'production.transition' audit row.
  EXPECT_EQ(transition_audits(), 0);
}

}  // namespace
}  // namespace loomaris::production
