// Moving an order to another frozen version of its pack: rows re-pointed to
// the colourways of the same name, the problem list of a move that cannot be
// made, who may move an order, and refusals that leave the order and its rows
// as they were (read back by the sqlite3 shell).
#include <gtest/gtest.h>

#include <string>

#include "production/production_fixture.hpp"

namespace loomaris::production {
namespace {

using testing::ProductionWorkspace;
using testing::reply_text;
using testing::workspace_sqlite;

// Without sizes the size_set key is missing altogether, not null, so a case can show what a pack
// without a size set does to a move.
Json snapshot(Json colourways, std::optional<Json> sizes) {
  Json out{{"colourways", std::move(colourways)}};
  if (sizes) out["size_set"] = std::move(*sizes);
  return out;
}

Json colourway(int64_t id, const std::string& name) {
  return Json{{"id", id}, {"name", name}};
}

class VersionMove : public ::testing::Test {
 protected:
  // This user has the CEO role but is disabled, which shows that the role alone does not allow a
  // move.
  void SetUp() override {
    ws.db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES "
        "(7, 'rina', 'CEO', 'x', 1, 1)");
  }
  // A direct order on version 1 in `status` with three rows: Navy S, Sand XL
  // and one without a colourway in M.
  int64_t order_in(const std::string& status = "placed") {
    const int64_t id = ws.place_direct(ws.version_id);
    // Clears whatever rows the placing made. The new ones add up to 90, and their quantities and
    // produced amounts all differ, so a row mixed up with another shows.
    ws.db().execute("DELETE FROM production_quantities WHERE production_order_id = ?1", id);
    ws.db().execute(
        "INSERT INTO production_quantities (production_order_id, colourway_id, size_label, "
        "quantity, produced_qty) VALUES (?1, 5, 'S', 40, 4), (?1, 7, 'XL', 30, 3), (?1, NULL, "
        "'M', 20, 2)",
        id);
    // The old updated_at makes a refused move that only touched the time visible in stored().
    ws.db().execute(
        "UPDATE production_orders SET status = ?1, updated_at = '2000-01-01 00:00:00' WHERE id = "
        "?2",
        status, id);
    return id;
  }
  std::string label(int64_t version) {
    return ws.text("SELECT version_label FROM tech_pack_versions WHERE id = " +
                   std::to_string(version));
  }
  ApiReply move(const std::string& id, Json body) {
    return ws.call("POST", "/api/v1/production/orders/" + id + "/version", std::move(body));
  }
  // Whole rows of both tables as text, so a change in any column shows when two calls are
  // compared. The shell is another SQLite connection and sees only committed data.
  std::string stored() {
    return workspace_sqlite(
        ws.dir(),
        "SELECT * FROM production_quantities ORDER BY id; SELECT * FROM production_orders ORDER "
        "BY id; SELECT count(*) FROM audit_log WHERE action = 'production.version_moved';");
  }
  ProductionWorkspace ws;
};

TEST_F(VersionMove, RowsFollowTheirColourwaysByName) {
  // Version 2 lists the same names under new ids, Sand first, and one more size.
  const int64_t v2 = ws.version(
      snapshot(Json::array({colourway(12, "Sand"), colourway(11, "Navy"), colourway(13, "Navy")}),
               Json::array({"XS", "S", "M", "L", "XL"})));
  // A shipped order may still change version. The target lists Navy twice, as 11 and 13; the rows
  // below expect 11, the entry listed first.
  const int64_t id = order_in("shipped");
  auto reply = move(std::to_string(id), Json{{"version_id", v2}, {"actor_id", 2}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["version"]["id"], v2);
  EXPECT_EQ(reply.body["version_id"], v2);
  EXPECT_TRUE(reply.body["newer_version"].is_null());
  std::string names;
  for (const auto& q : reply.body["quantities"]) names += q["colourway_name"].dump() + " ";
  EXPECT_EQ(names, "null \"Navy\" \"Sand\" ");
  // Navy 5 becomes 11, Sand 7 becomes 12 and NULL stays, with sizes and amounts unchanged.
  // quantity_total reads 100 while the rows add up to 90, so the move does not recompute it from
  // them. The audit detail names both versions by id and only the new one by label.
  EXPECT_EQ(workspace_sqlite(
                ws.dir(),
                "SELECT quote(colourway_id), size_label, quantity, produced_qty FROM "
                "production_quantities ORDER BY id; SELECT version_id, status, quantity_total, "
                "updated_at > '2000' FROM production_orders; SELECT user_id, detail FROM "
                "audit_log WHERE action = 'production.version_moved';"),
            "11|S|40|4\n12|XL|30|3\nNULL|M|20|2\n" + std::to_string(v2) +
                "|shipped|100|1\n2|{\"from_version_id\":" + std::to_string(ws.version_id) +
                ",\"order_no\":\"PJ-01-PO-1\",\"production_order_id\":" + std::to_string(id) +
                ",\"to_version_id\":" + std::to_string(v2) + ",\"to_version_label\":\"v2\"}\n");

  // Back to the lower-numbered version 1: it is frozen, so the order may go.
  auto back = move(std::to_string(id), Json{{"version_id", ws.version_id}, {"actor_id", 1}});
  ASSERT_EQ(back.status, 200) << back.body.dump();
  // Null while the order was on v2, the newest; from version 1 the reply offers v2 again.
  EXPECT_EQ(back.body["newer_version"]["id"], v2);
  // group_concat leaves out NULL values, so quote() turns the row without a colourway into the
  // text NULL. The ids return to 5 and 7 by the same match on names.
  EXPECT_EQ(ws.text("SELECT group_concat(c, ' ') FROM (SELECT quote(colourway_id) AS c FROM "
                    "production_quantities ORDER BY id)"),
            "5 7 NULL");
}

TEST_F(VersionMove, TheProblemListOfAMoveThatCannotBeMade) {
  // Colourway 8 is a row of the pack that the order's snapshot does not list.
  ws.db().execute("INSERT INTO tech_pack_colourways (id, version_id, name) VALUES (8, ?1, 'c')",
                  ws.version_id);
  struct Case {
    Json target;
    std::string extra_row;  // another row for the order, as VALUES
    std::string problems;   // {} stands for the target's label
  };
  // Names must match exactly: neither "Navy Blue" nor "navy" takes the Navy row. Without a size
  // set all three sizes are problems, sorted as text (M, S, XL), and colourway problems come ahead
  // of sizes. An entry that lacks a name or is a bare string such as "Navy" does not count.
  // Colourway 8 has a table row named 'c', yet the text says #8, because names come from the
  // snapshot.
  const Case cases[] = {
      {snapshot(Json::array({colourway(21, "Navy Blue"), colourway(22, "Sand")}),
                Json::array({"S", "M", "XL"})),
       "", "colourway Navy is not in {}"},
      {snapshot(Json::array({colourway(23, "navy"), colourway(24, "Sand")}),
                Json::array({"S", "M", "XL"})),
       "", "colourway Navy is not in {}"},
      {snapshot(Json::array({colourway(25, "Navy"), colourway(26, "Sand")}), std::nullopt), "",
       "size M is not in {}'s size set; size S is not in {}'s size set; size XL is not in {}'s "
       "size set"},
      {snapshot(Json::array({colourway(27, "Sand"), Json{{"id", 28}}, "Navy"}),
                Json::array({"M", "S"})),
       "", "colourway Navy is not in {}; size XL is not in {}'s size set"},
      {snapshot(Json::array({colourway(29, "Sand")}), Json::array({"M"})), "",
       "colourway Navy is not in {}; size S is not in {}'s size set; size XL is not in {}'s size "
       "set"},
      {snapshot(Json::array({colourway(30, "Navy"), colourway(31, "Sand")}),
                Json::array({"S", "M", "XL"})),
       "(?1, 8, 'M', 5, 0)", "colourway #8 is not in {}"},
  };
  for (const auto& c : cases) {
    const int64_t target = ws.version(c.target);
    const int64_t id = order_in();
    if (!c.extra_row.empty()) {
      // ?1 in the case's text is bound to the order's id, which is not known when the table of
      // cases is written.
      ws.db().execute(
          "INSERT INTO production_quantities (production_order_id, colourway_id, size_label, "
          "quantity, produced_qty) VALUES " +
              c.extra_row,
          id);
    }
    const std::string before = stored();
    std::string problems = c.problems;
    // Replaces the first "{}" left until none is found; the third case has three. The loop ends
    // because a label such as v2 contains no "{}".
    for (size_t at; (at = problems.find("{}")) != std::string::npos;) {
      problems.replace(at, 2, label(target));
    }
    EXPECT_EQ(reply_text(move(std::to_string(id), Json{{"version_id", target}, {"actor_id", 1}})),
              "400 validation: validation error: the order cannot move to " + label(target) +
                  " — " + problems)
        << c.target.dump();
    EXPECT_EQ(stored(), before) << c.target.dump();
  }
}

TEST_F(VersionMove, RefusalsWriteNothing) {
  // A target that would accept the order: it has Navy and Sand and the sizes S, M and XL. A
  // refusal below is therefore due to the fault in its own case.
  const int64_t v2 =
      ws.version(snapshot(Json::array({colourway(61, "Navy"), colourway(62, "Sand")}),
                          Json::array({"S", "M", "L", "XL"})));
  const int64_t working = ws.version(testing::two_colourway_snapshot(), "Draft", 1, false);
  ws.db().exec(
      "INSERT INTO styles (id, season_id, code, name) VALUES (2, 1, 'PJ-02', 'Kurta');"
      "INSERT INTO tech_packs (id, style_id) VALUES (2, 2);");
  const int64_t other_pack = ws.version(
      snapshot(Json::array({colourway(41, "Navy")}), Json::array({"S"})), "Approved for Bulk", 2);
  // Made in this order because the text for the completed order names PJ-01-PO-2.
  const int64_t placed = order_in();
  const int64_t done = order_in("completed");
  const std::string seg = std::to_string(placed);
  const std::string before = stored();
  // The actor defaults to user 1, the CEO; a null argument leaves the actor_id key out.
  auto to = [](int64_t version, Json actor = 1) {
    Json out{{"version_id", version}};
    if (!actor.is_null()) out["actor_id"] = std::move(actor);
    return out;
  };
  const std::string no_actor =
      "400 validation: validation error: moving an order to a new pack version names its actor "
      "— only the CEO and the Project Manager can do it";
  const std::string denied =
      "403 forbidden: forbidden: only the CEO and the Project Manager can move an order to a new "
      "pack version";
  struct Case {
    std::string id;
    Json body;
    std::string expected;
  };
  // Order 999 without an actor answers 404, so the order is looked up before the actor is asked
  // for. Numbers sent as text are not converted: "2" is no version_id and "1" counts as no actor.
  // User 7 is refused like the Designer and the Merchandiser.
  const Case cases[] = {
      {"1.0", to(v2), "400 validation: invalid id: 1.0"},
      {seg, Json::array(), "400 validation: request body must be a JSON object"},
      {seg, Json{{"version_id", "2"}, {"actor_id", 1}},
       "400 validation: missing or non-integer field: version_id"},
      {"999", to(v2, nullptr), "404 not_found: production order not found: id 999"},
      {seg, to(v2, nullptr), no_actor},
      {seg, to(v2, "1"), no_actor},
      {seg, to(v2, 88), "404 not_found: user not found: id 88"},
      {seg, to(v2, 4), denied},
      {seg, to(v2, 3), denied},
      {seg, to(v2, 7), denied},
      {std::to_string(done), to(v2),
       "409 invalid_transition: invalid status transition: order PJ-01-PO-2 is completed — its "
       "paper is settled"},
      {seg, to(999), "404 not_found: tech pack version not found: id 999"},
      {seg, to(other_pack),
       "400 validation: validation error: that version belongs to a different tech pack"},
      {seg, to(working),
       "400 validation: validation error: " + label(working) +
           " is still a working draft — an order moves only to a frozen version"},
      {seg, to(ws.version_id),
       "400 validation: validation error: the order already works from that version"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reply_text(move(c.id, c.body)), c.expected) << c.id << " " << c.body.dump();
    EXPECT_EQ(stored(), before) << c.body.dump();
  }
  // The request that follows is valid apart from the switch. stored() does not read
  // module_settings, so `before` still holds after this insert.
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('production', 1)");
  EXPECT_EQ(testing::error_code(move(seg, to(v2))), "module_switched_off");
  EXPECT_EQ(stored(), before);
}

TEST_F(VersionMove, AWriteThatFailsTakesTheOtherWritesBack) {
  // Two colourways named Navy in the order's version both follow to the one
  // Navy of the target: the second row of size S breaks the grid's unique key.
  ws.db().execute("INSERT INTO tech_pack_colourways (id, version_id, name) VALUES (8, ?1, 'c')",
                  ws.version_id);
  const int64_t current = ws.version(
      snapshot(Json::array({colourway(5, "Navy"), colourway(8, "Navy"), colourway(7, "Sand")}),
               Json::array({"S", "M", "XL"})));
  const int64_t target = ws.version(snapshot(
      Json::array({colourway(51, "Navy"), colourway(52, "Sand")}), Json::array({"S", "M", "XL"})));
  const int64_t id = order_in();
  ws.db().execute("UPDATE production_orders SET version_id = ?1 WHERE id = ?2", current, id);
  ws.db().execute(
      "INSERT INTO production_quantities (production_order_id, colourway_id, size_label, "
      "quantity) VALUES (?1, 8, 'S', 5)",
      id);
  const std::string before = stored();
  auto reply = move(std::to_string(id), Json{{"version_id", target}, {"actor_id", 1}});
  // The names and sizes all exist in the target, so the problem list is empty and the failure
  // comes from the write: rows (5, S) and (8, S) both become (51, S). Hence 409 conflict and not
  // the 400 of a problem list.
  EXPECT_EQ(reply.status, 409) << reply.body.dump();
  EXPECT_EQ(testing::error_code(reply), "conflict");
  // The moved rows, the order's version and the audit row are one unit: none of them stays when
  // one write fails.
  EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace loomaris::production
