// Quantity and milestone updates: what each status lets change, the rows as
// written, totals recomputed with the rows, and refusals with their texts that
// leave every row of the order as it was (read back by the sqlite3 shell).
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "production/production_fixture.hpp"

namespace loomaris::production {
namespace {

using testing::ProductionWorkspace;
using testing::reply_text;
using testing::workspace_sqlite;

// GoogleTest builds a new fixture object for each TEST_F, so the workspace, its row ids and its
// order numbers start afresh in each test. That is what lets a test expect a fixed number such as
// PJ-01-PO-9.
class OrderUpdates : public ::testing::Test {
 protected:
  // User 5 holds a role that may edit production, so the 403 expected for that actor in
  // QuantityRefusalsWriteNothing comes from the disabled flag and not from the role.
  void SetUp() override {
    // A disabled Merchandiser beside the fixture's four users.
    ws.db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES "
        "(5, 'joya', 'Merchandiser', 'x', 0, 1)");
  }
  // A fresh direct order in `status` at unit cost 250, its rows and its
  // updated_at set back so a write shows.
  int64_t order_in(const std::string& status) {
    const int64_t id = ws.place_direct(ws.version_id);
    // The status is written straight into the row, so a test can start from any status without
    // walking the order through its transitions. The unit cost of 250 fixes the agreed total at
    // 250 times the ordered pieces, the factor later checks rely on.
    ws.db().execute(
        "UPDATE production_orders SET status = ?1, unit_cost_minor = 250, updated_at = "
        "'2000-01-01 00:00:00' WHERE id = ?2",
        status, id);
    // Sewing gets both a planned and an actual date while its state stays pending. A test can then
    // tell a date that was kept from one that was replaced or cleared.
    ws.db().execute(
        "UPDATE production_milestones SET planned_date = '2025-02-20', actual_date = "
        "'2025-02-21' WHERE production_order_id = ?1 AND milestone_key = 'sewing'",
        id);
    return id;
  }
  // The order's n-th quantity row (0 first) in id order.
  int64_t row_id(int64_t order, int n) {
    // ws.count serves here to fetch a single integer, the id itself. The ORDER BY makes the offset
    // stable, so 0 and 1 name two different rows of the same order as long as it has at least two.
    return ws.count("SELECT id FROM production_quantities WHERE production_order_id = " +
                    std::to_string(order) + " ORDER BY id LIMIT 1 OFFSET " + std::to_string(n));
  }
  // The id is a text and not a number, so the refusal tests can send a path segment such as "x"
  // that is no id at all.
  ApiReply quantities(const std::string& id, Json body) {
    return ws.call("POST", "/api/v1/production/orders/" + id + "/quantities", std::move(body));
  }
  // Takes the id as text for the same reason as quantities(); the body is taken by value and moved
  // on into the call.
  ApiReply milestones(const std::string& id, Json body) {
    return ws.call("POST", "/api/v1/production/orders/" + id + "/milestones", std::move(body));
  }
  // Every quantity row, milestone and order total as the sqlite3 shell reads them.
  std::string stored() {
    // Two of these texts, one taken before a request and one after it, are equal only if no shown
    // column changed. Since updated_at is among them and order_in sets it back to the year 2000,
    // even a write that touched nothing but the timestamp would show.
    return workspace_sqlite(
        ws.dir(),
        "SELECT * FROM production_quantities ORDER BY id; SELECT * FROM production_milestones "
        "ORDER BY id; SELECT id, status, quantity_total, agreed_total_minor, updated_at FROM "
        "production_orders ORDER BY id;");
  }
  // In SQL, joining a NULL with || makes the whole result NULL, so each date needs its COALESCE; a
  // cleared date then reads "-" and the other two parts stay visible.
  std::string sewing(int64_t order) {
    return ws.text(
        "SELECT COALESCE(planned_date, '-') || '|' || COALESCE(actual_date, '-') || '|' || state "
        "FROM production_milestones WHERE milestone_key = 'sewing' AND production_order_id = " +
        std::to_string(order));
  }
  // The helpers above and the test bodies share this one workspace, so orders made earlier in a
  // test count towards the numbers of later ones.
  ProductionWorkspace ws;
};

// Each status gets its own order and three separate requests, one per kind of change, so a refusal
// of one does not hide the answer to the next. The eight orders made in the loop are also why the
// shipped order after it is number 9 and the completed one number 10.
TEST_F(OrderUpdates, WhatEachStatusLetsChange) {
  struct Case {
    std::string status;
    std::string expected;  // quantity, produced_qty, milestones
  };
  // Ordered quantities change while the order is placed. Produced counts are also taken in
  // in_production and qc_failed, but not in qc_pending, ready or shipped, where the timeline is
  // still open. Completed and cancelled take none of the three.
  const Case cases[] = {
      {"placed", "200 200 200"},    {"in_production", "409 200 200"}, {"qc_pending", "409 409 200"},
      {"qc_failed", "409 200 200"}, {"ready", "409 409 200"},         {"shipped", "409 409 200"},
      {"completed", "409 409 409"}, {"cancelled", "409 409 409"},
  };
  for (const auto& c : cases) {
    const int64_t id = order_in(c.status);
    const std::string seg = std::to_string(id);
    const int64_t row = row_id(id, 0);
    auto q = quantities(
        seg,
        Json{{"actor_id", 4}, {"quantities", Json::array({Json{{"id", row}, {"quantity", 7}}})}});
    auto p = quantities(
        seg, Json{{"actor_id", 4},
                  {"quantities", Json::array({Json{{"id", row}, {"produced_qty", 6}}})}});
    auto m = milestones(
        seg,
        Json{{"actor_id", 4},
             {"milestones", Json::array({Json{{"milestone_key", "sewing"}, {"state", "late"}}})}});
    EXPECT_EQ(
        std::to_string(q.status) + " " + std::to_string(p.status) + " " + std::to_string(m.status),
        c.expected)
        << c.status;
    // Both sides are booleans. The row reads "7/6" only when both quantity requests were taken,
    // which the table expects for a placed order alone; in in_production the produced count
    // becomes 6 but the quantity is not 7, so both sides are false.
    EXPECT_EQ(ws.text("SELECT quantity || '/' || produced_qty FROM production_quantities WHERE "
                      "id = " +
                      std::to_string(row)) == "7/6",
              c.expected == "200 200 200")
        << c.status;
    // The request names just the state, so a successful one must turn it to late and keep both
    // dates that order_in planted.
    EXPECT_EQ(sewing(id) == "2025-02-20|2025-02-21|late", m.status == 200) << c.status;
  }
  // The texts of the three refusals.
  const int64_t shipped = order_in("shipped");
  // The text depends on the member the row carries: on the same shipped order a quantity is
  // answered with the rule for ordered pieces, a produced_qty with the rule for produced counts.
  EXPECT_EQ(
      reply_text(quantities(
          std::to_string(shipped),
          Json{{"quantities", Json::array({Json{{"id", row_id(shipped, 0)}, {"quantity", 1}}})}})),
      "409 invalid_transition: invalid status transition: order PJ-01-PO-9 is shipped — "
      "ordered quantities can only change while the order is placed, before production "
      "starts");
  EXPECT_EQ(reply_text(quantities(std::to_string(shipped),
                                  Json{{"quantities", Json::array({Json{{"id", row_id(shipped, 0)},
                                                                        {"produced_qty", 1}}})}})),
            "409 invalid_transition: invalid status transition: order PJ-01-PO-9 is shipped — "
            "produced counts are entered while production is live");
  const int64_t done = order_in("completed");
  // The list is empty, so no row could be refused: the status of a completed order is enough to
  // turn the request down.
  EXPECT_EQ(reply_text(quantities(std::to_string(done), Json{{"quantities", Json::array()}})),
            "409 invalid_transition: invalid status transition: order PJ-01-PO-10 is completed — "
            "its quantities are a record now");
  // The timeline follows the same rule, with its own text: an empty milestone list does not get
  // past a completed order.
  EXPECT_EQ(reply_text(milestones(std::to_string(done), Json{{"milestones", Json::array()}})),
            "409 invalid_transition: invalid status transition: order PJ-01-PO-10 is completed — "
            "its timeline is a record now");
}

// One request mixes a full row, a row with one unusable member and a row with an id alone, and the
// totals in the reply must agree with the rows in the database.
TEST_F(OrderUpdates, QuantitiesAreWrittenWithTheirTotals) {
  const int64_t id = order_in("placed");
  const int64_t first = row_id(id, 0);
  const int64_t second = row_id(id, 1);
  // With the ordered quantities at zero, the new total can come from the request alone: 30 pieces,
  // and 30 × 250 = 7500.
  ws.db().execute("UPDATE production_quantities SET quantity = 0 WHERE production_order_id = ?1",
                  id);
  // The second row is listed twice, and the later entry with nothing but an id must not clear the
  // produced count of 5 written by the earlier one.
  auto reply = quantities(
      std::to_string(id),
      Json{
          {"actor_id", 4},
          {"quantities", Json::array({Json{{"id", first}, {"quantity", 30}, {"produced_qty", 12}},
                                      // A text is not an integer: the quantity stays.
                                      Json{{"id", second}, {"quantity", "12"}, {"produced_qty", 5}},
                                      // Neither member: only tested for belonging to the order.
                                      Json{{"id", second}}})}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["quantity_total"], 30);
  EXPECT_EQ(reply.body["agreed_total_minor"], 7500);
  // Produced pieces add up across the rows, 12 + 5 = 17. They are summed apart from the ordered
  // pieces and may belong to a row whose ordered quantity is zero.
  EXPECT_EQ(reply.body["produced_total"], 17);
  EXPECT_EQ(workspace_sqlite(ws.dir(),
                             "SELECT quantity, produced_qty FROM production_quantities WHERE id IN "
                             "(" +
                                 std::to_string(first) + ", " + std::to_string(second) +
                                 ") ORDER BY id; SELECT quantity_total, agreed_total_minor, "
                                 "updated_at > '2000' FROM production_orders;"),
            "30|12\n0|5\n30|7500|1\n");
}

TEST_F(OrderUpdates, AnOrderStoredPastTheBoundsIsHeldUntilItsQuantitiesComeBack) {
  // A row stored beyond the bounds (an older workspace) does not fail an
  // update that leaves the ordered quantities alone: its sum is held at the
  // largest value, and so is the agreed total.
  const int64_t id = order_in("placed");
  const int64_t huge = row_id(id, 0);
  const int64_t next = row_id(id, 1);
  // Written straight to the table, since the API would refuse such a quantity. The row is then at
  // the top of the 64-bit range, where adding other pieces or multiplying by 250 would overflow.
  ws.db().execute("UPDATE production_quantities SET quantity = ?1 WHERE id = ?2",
                  std::numeric_limits<int64_t>::max(), huge);
  // Sends quantity rows for this one order, so the three steps below differ in their rows alone.
  auto change = [&](Json rows) {
    return quantities(std::to_string(id), Json{{"quantities", std::move(rows)}});
  };
  // This row carries a produced count and no ordered quantity, so the bound on the agreed total is
  // not applied, although the stored row is far beyond it.
  auto reply = change(Json::array({Json{{"id", next}, {"produced_qty", 5}}}));
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["quantity_total"], std::numeric_limits<int64_t>::max());
  EXPECT_EQ(reply.body["agreed_total_minor"], std::numeric_limits<int64_t>::max());
  // An ordered quantity is held to the bound of the agreed total: refused
  // while the stored row stays beyond it, taken once the same request brings
  // that row back.
  const std::string before = stored();
  // At a unit cost of 250 the bound of 1000000000000000 allows 4000000000000 pieces. The 5 pieces
  // asked for are harmless in themselves; it is the stored row, counted in the same sum, that
  // breaks the bound.
  EXPECT_EQ(reply_text(change(Json::array({Json{{"id", next}, {"quantity", 5}}}))),
            "400 validation: validation error: the order's quantities × its unit_cost_minor must "
            "come to at most 1000000000000000");
  // The refused 5 must not be found in the row, nor a new updated_at on the order.
  EXPECT_EQ(stored(), before);
  // The small row comes first and the oversized one second. The request passes because the bound
  // is held against the order as it stands after all its rows; a check after each row would stop
  // at the first.
  reply = change(
      Json::array({Json{{"id", next}, {"quantity", 5}}, Json{{"id", huge}, {"quantity", 10}}}));
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  // Compares the two totals with each other, so the test need not know what the fixture put into
  // the remaining rows.
  EXPECT_EQ(reply.body["agreed_total_minor"], reply.body["quantity_total"].get<int64_t>() * 250);
}

// Where a bad row is sent, a valid one mostly stands before it. If rows were kept as they were
// read, the valid one would survive the refusal and show up in stored().
TEST_F(OrderUpdates, QuantityRefusalsWriteNothing) {
  const int64_t id = order_in("placed");
  // A second order in the same workspace supplies a row id that exists but belongs elsewhere. That
  // is answered with 400, while an id found nowhere gives 404.
  const int64_t other = order_in("placed");
  const std::string seg = std::to_string(id);
  const int64_t mine = row_id(id, 0);
  const int64_t theirs = row_id(other, 0);
  // Wraps a list in a body with actor 4, the user the successful updates in these tests also name,
  // so these cases fail on the rows or on the order id.
  auto rows = [](Json list) { return Json{{"actor_id", 4}, {"quantities", std::move(list)}}; };
  // Taken once for all cases: none of them may write, so the same text has to hold after each one.
  const std::string before = stored();
  struct Case {
    std::string id;
    Json body;
    std::string expected;
  };
  // The cases also fix some of the order of the checks. Actor 77 is reported as unknown although
  // the body has no quantities at all, so the actor is looked up before the list is read. A text
  // as row id is an error, unlike a text as quantity, which is passed over; and a foreign row is
  // refused even when it asks for no change.
  const Case cases[] = {
      {"x", rows(Json::array()), "400 validation: invalid id: x"},
      {"999", rows(Json::array()), "404 not_found: production order not found: id 999"},
      {seg, Json::array(), "400 validation: request body must be a JSON object"},
      {seg, Json{{"actor_id", 3}, {"quantities", Json::array()}},
       "403 forbidden: rahim (Designer) cannot edit production — the core grants production "
       "edits to the CEO, the Project Manager and the Merchandiser"},
      {seg, Json{{"actor_id", 5}, {"quantities", Json::array()}},
       "403 forbidden: joya (Merchandiser) cannot edit production — the core grants production "
       "edits to the CEO, the Project Manager and the Merchandiser"},
      {seg, Json{{"actor_id", 77}}, "404 not_found: user not found: id 77"},
      {seg, Json{{"quantities", Json::object()}},
       "400 validation: field 'quantities' must be an array"},
      {seg, rows(Json::array({Json{{"id", mine}, {"quantity", 1}}, 3})),
       "400 validation: each quantity row must be an object"},
      {seg, rows(Json::array({Json{{"id", mine}, {"quantity", 1}}, Json{{"id", "2"}}})),
       "400 validation: missing or non-integer field: id"},
      {seg, rows(Json::array({Json{{"id", mine}, {"quantity", 1}}, Json{{"id", 9999}}})),
       "404 not_found: production quantity row not found: id 9999"},
      {seg, rows(Json::array({Json{{"id", mine}, {"quantity", 1}}, Json{{"id", theirs}}})),
       "400 validation: validation error: a quantity row belongs to a different order"},
      {seg,
       rows(Json::array(
           {Json{{"id", mine}, {"quantity", 1}}, Json{{"id", row_id(id, 1)}, {"quantity", -1}}})),
       "400 validation: validation error: quantity cannot be negative"},
      {seg,
       rows(Json::array({Json{{"id", mine}, {"produced_qty", 1}},
                         Json{{"id", row_id(id, 1)}, {"produced_qty", -1}}})),
       "400 validation: validation error: produced_qty cannot be negative"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reply_text(quantities(c.id, c.body)), c.expected) << c.body.dump();
    // Compared after each case and not once at the end, so a write that slipped through is
    // reported with the body that caused it.
    EXPECT_EQ(stored(), before) << c.body.dump();
  }
}

// The row starts as 2025-02-20, 2025-02-21 and pending, so each expected text shows which of the
// three parts the request changed and which it left.
TEST_F(OrderUpdates, MilestoneRowsAsWritten) {
  struct Case {
    Json row;
    std::string sewing;  // planned|actual|state, "-" for NULL
  };
  // An actual date without a state makes the milestone done, but a state in the same row wins. A
  // null clears its date, while a value of another type, such as 20250304, is passed over. A
  // planned date leaves the state alone and is stored as sent, with its time of day or its leading
  // space.
  const Case cases[] = {
      {Json{{"actual_date", "2025-03-04"}}, "2025-02-20|2025-03-04|done"},
      {Json{{"actual_date", "2025-03-04"}, {"state", "late"}}, "2025-02-20|2025-03-04|late"},
      {Json{{"actual_date", nullptr}}, "2025-02-20|-|pending"},
      {Json{{"planned_date", 20250304}, {"state", 3}}, "2025-02-20|2025-02-21|pending"},
      {Json{{"planned_date", "2025-03-04T10:00"}}, "2025-03-04T10:00|2025-02-21|pending"},
      {Json{{"planned_date", " 2025-03-04"}}, " 2025-03-04|2025-02-21|pending"},
      {Json{{"planned_date", nullptr}, {"state", "skipped"}}, "-|2025-02-21|skipped"},
  };
  for (const auto& c : cases) {
    const int64_t id = order_in("in_production");
    // The table entry is const, so the key is added to a copy; c.row stays as written and is what
    // a failure message prints.
    Json row = c.row;
    row["milestone_key"] = "sewing";
    auto reply =
        milestones(std::to_string(id), Json{{"actor_id", 4}, {"milestones", Json::array({row})}});
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    EXPECT_EQ(sewing(id), c.sewing) << c.row.dump();
    EXPECT_NE(ws.text("SELECT updated_at FROM production_orders WHERE id = " + std::to_string(id)),
              "2000-01-01 00:00:00");
    // The reply shows the timeline as written.
    EXPECT_EQ(reply.body["milestones"][3]["milestone_key"], "sewing");
    // The state is the part after the last bar: "2025-02-20|2025-03-04|done" gives "done". Index 3
    // is sewing, behind order_placed, fabric_in and cutting.
    EXPECT_EQ(reply.body["milestones"][3]["state"], c.sewing.substr(c.sewing.rfind('|') + 1));
  }

  // An empty list touches only updated_at; a key the order has no row for changes nothing.
  const int64_t id = order_in("placed");
  // Removing the qc row gives a key that is valid by name but has no row to update. The request
  // must succeed without putting the row back.
  ws.db().execute(
      "DELETE FROM production_milestones WHERE production_order_id = ?1 AND "
      "milestone_key = 'qc'",
      id);
  const std::string rows_before = workspace_sqlite(ws.dir(), "SELECT * FROM production_milestones");
  for (const Json& list :
       {Json::array(), Json::array({Json{{"milestone_key", "qc"}, {"state", "done"}}})}) {
    // Both lists are accepted with 200: neither an empty list nor a key without a row counts as an
    // error while the order is open.
    ASSERT_EQ(milestones(std::to_string(id), Json{{"milestones", list}}).status, 200);
    EXPECT_EQ(workspace_sqlite(ws.dir(), "SELECT * FROM production_milestones"), rows_before);
  }
}

TEST_F(OrderUpdates, ARefusedMilestoneRowLeavesEveryRowAsItWas) {
  const int64_t id = order_in("placed");
  const std::string seg = std::to_string(id);
  const std::string before = stored();
  // Puts two valid changes in front of the row under test. A refusal at the third row must
  // therefore leave sewing and cutting as they were too.
  auto two_then = [](Json third) {
    return Json{
        {"actor_id", 4},
        {"milestones",
         Json::array({Json{{"milestone_key", "sewing"}, {"actual_date", "2025-03-04"}},
                      Json{{"milestone_key", "cutting"}, {"state", "done"}}, std::move(third)})}};
  };
  // An unknown key is answered with the list of accepted ones in timeline order, so a milestone
  // added, renamed or moved changes this text.
  const std::string keys =
      " — expected one of: order_placed, fabric_in, cutting, sewing, finishing, qc, packing, "
      "delivery";
  struct Case {
    std::string id;
    Json body;
    std::string expected;
  };
  // Keys and states must match exactly: "cut" and "Done" are refused, and a key of one space
  // counts as missing. The refused key is quoted with its quote, backslash and newline escaped, so
  // the message stays on one line. Month 13 is no date. The order id -1 is a readable number, so
  // it ends in 404 and not in "invalid id".
  const Case cases[] = {
      {seg, two_then(Json{{"milestone_key", "cut"}}),
       "400 validation: validation error: unknown milestone \"cut\"" + keys},
      {seg, two_then(Json{{"milestone_key", "a\"b\\\n"}}),
       "400 validation: validation error: unknown milestone \"a\\\"b\\\\\\n\"" + keys},
      {seg, two_then(Json{{"milestone_key", "qc"}, {"state", "Done"}}),
       "400 validation: validation error: milestone state must be one of: pending, done, late, "
       "skipped"},
      {seg, two_then(Json{{"milestone_key", "qc"}, {"planned_date", "2025-13-01"}}),
       "400 validation: validation error: planned_date must be a date (YYYY-MM-DD), got "
       "\"2025-13-01\""},
      {seg, two_then(Json{{"milestone_key", "qc"}, {"actual_date", "soon"}}),
       "400 validation: validation error: actual_date must be a date (YYYY-MM-DD), got \"soon\""},
      {seg, two_then(Json{{"milestone_key", " "}}),
       "400 validation: missing or empty field: milestone_key"},
      {seg, two_then(Json{{"state", "done"}}),
       "400 validation: missing or empty field: milestone_key"},
      {seg, two_then(Json("qc")), "400 validation: each milestone row must be an object"},
      {seg, Json{{"milestones", "sewing"}}, "400 validation: field 'milestones' must be an array"},
      {seg, Json{{"actor_id", 3}, {"milestones", Json::array()}},
       "403 forbidden: rahim (Designer) cannot edit production — the core grants production "
       "edits to the CEO, the Project Manager and the Merchandiser"},
      {"-1", Json{{"milestones", Json::array()}},
       "404 not_found: production order not found: id -1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reply_text(milestones(c.id, c.body)), c.expected) << c.body.dump();
    // A refusal must leave updated_at alone as well, unlike an accepted empty list.
    EXPECT_EQ(stored(), before) << c.body.dump();
  }
}

}  // namespace
}  // namespace loomaris::production
