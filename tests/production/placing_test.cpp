// Placing orders through the router: an accepted quote becomes an order on
// the award road, the direct road prices and spreads its own, the
// sample-before-bulk gate and its override, and every refusal with its text
// and nothing written.
#include <gtest/gtest.h>

#include <string>

#include "production/production_fixture.hpp"

namespace loomaris::production {
namespace {

using testing::error_code;
using testing::error_message;
using testing::ProductionWorkspace;
using testing::reply_text;

// Drives order placement over HTTP against a fresh workspace for each test, then checks both the
// reply and the rows left in the database. A body with an integer rfq_recipient_id takes the award
// road, where the packet grid and quotes supply quantities and price; other bodies take the direct
// road and name vendor, version and kind themselves. Refusal tests share one workspace across a
// table of cases and compare ws.written(), a string of row counts, after each one, so a leaked row
// fails its own case. Order, packet and sheet numbers in the expected texts follow creation order,
// so setup lines cannot be reordered or inserted freely.
TEST(Placing, AnAcceptedQuoteBecomesAnOrder) {
  ProductionWorkspace ws;
  ws.db().exec("UPDATE seasons SET showroom_date = '2027-03-01' WHERE id = 1");
  const int64_t r = ws.accepted_recipient("bulk", "accepted", "BDT");
  // Quotes must go in in this order: the test needs the unpriced one to be the newer. The due date
  // check below also depends on it, since 30 lead days belong to the priced quote and 5 to the
  // later one.
  ws.quote(r, 420, 30);
  ws.quote(r, std::nullopt, 5);  // the latest quote has no price: the earlier one prices the order
  auto reply = ws.place(Json{{"rfq_recipient_id", r}, {"actor_id", 4}});
  // Stops the test on failure, because the lines below index into the order body, and prints that
  // body as the only clue to the refusal.
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  const Json& order = reply.body;
  EXPECT_EQ(order["order_no"], "PJ-01-PO-1");
  EXPECT_EQ(order["status"], "placed");
  EXPECT_EQ(order["order_kind"], "bulk");
  EXPECT_EQ(order["origin"], "rfq");
  // The fixture grid is 40 + 60 for Navy and 30 + 45 for Sand, which makes 175. At 420 a piece the
  // agreed total is 73500 minor units.
  EXPECT_EQ(order["quantity_total"], 175);
  EXPECT_EQ(order["unit_cost_minor"], 420);
  EXPECT_EQ(order["unit_cost_source"], "accepted_quote");
  EXPECT_EQ(order["agreed_total_minor"], 175 * 420);
  EXPECT_EQ(order["currency"], "BDT");
  EXPECT_EQ(order["showroom_date"], "2027-03-01");
  EXPECT_EQ(order["created_by_user_id"], 4);
  EXPECT_EQ(order["recipient"]["id"], r);
  EXPECT_EQ(order["packet"]["packet_type"], "bulk");
  // One row per colourway and size in the packet grid: two colourways by two sizes. The colourway
  // is returned by name, not only by id.
  EXPECT_EQ(order["quantities"].size(), 4u);
  EXPECT_EQ(order["quantities"][0]["colourway_name"], "Navy");
  EXPECT_EQ(order["milestones"].size(), 8u);
  // Index 7 is the last of the eight milestones, and its planned date has to land on the order's
  // due date.
  EXPECT_EQ(order["milestones"][7]["planned_date"], order["due_date"]);
  // Due: today plus the priced quote's 30 lead days.
  EXPECT_EQ(order["due_date"], ws.text("SELECT date('now', '+30 days')"));
  // Joins the acting user and the detail JSON into one string, so both are pinned at once. The
  // detail is compared as text with its keys in alphabetical order; adding a key to the audit
  // entry changes this expectation.
  EXPECT_EQ(ws.text("SELECT user_id || ' ' || detail FROM audit_log WHERE action = "
                    "'production.order_placed'"),
            "4 {\"order_kind\":\"bulk\",\"production_order_id\":1,\"rfq_recipient_id\":" +
                std::to_string(r) + ",\"unit_cost_source\":\"accepted_quote\"}");
  // The quotation tables keep their states.
  EXPECT_EQ(ws.text("SELECT status FROM rfq_recipients WHERE id = " + std::to_string(r)),
            "accepted");

  // One order per recipient and kind.
  auto again = ws.place(Json{{"rfq_recipient_id", r}});
  // The refusal names the existing order by number. The second request carries no actor_id and
  // still reaches the duplicate check.
  EXPECT_EQ(reply_text(again),
            "409 conflict: conflict: order PJ-01-PO-1 already fulfils this recipient's bulk work "
            "— one order per accepted recipient and kind");
}

// Each case breaks one condition of the award road and expects the exact text, so the table also
// pins which check answers. Any new wording of a refusal has to be changed here too.
TEST(Placing, AwardRefusalsWriteNothing) {
  ProductionWorkspace ws;
  ws.db().exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo, disabled) VALUES (5, 'lina', "
      "'Merchandiser', 'x', 0, 1)");
  // Each call creates a packet numbered by a counter, so these four are PJ-01-RFQ-1 to
  // PJ-01-RFQ-4. The bulk-on-a-sample case expects PJ-01-RFQ-2 in its message, which ties it to
  // the second call.
  const int64_t sent = ws.accepted_recipient("bulk", "sent");
  const int64_t sample = ws.accepted_recipient("sample");
  const int64_t both = ws.accepted_recipient("sample_and_bulk");
  const int64_t empty_grid = ws.accepted_recipient("bulk");
  // Empties the grid of this packet alone, found through its recipient. The recipient stays
  // accepted, so the case gets past the status check and fails on the missing quantities.
  ws.db().execute(
      "DELETE FROM rfq_quantities WHERE rfq_packet_id = (SELECT rfq_packet_id FROM "
      "rfq_recipients WHERE id = ?1)",
      empty_grid);
  const int64_t blocked_vendor = ws.vendor("Black Ltd");
  ws.db().execute("UPDATE vendors SET blacklisted = 1 WHERE id = ?1", blocked_vendor);
  // Puts the second vendor on the packet already used by the sample recipient, with status
  // accepted, so that blacklisting is the reason left to refuse it.
  const int64_t blacklisted = ws.recipient(
      ws.db().query_int64("SELECT rfq_packet_id FROM rfq_recipients WHERE id = ?1", sample),
      blocked_vendor, "accepted");
  struct Case {
    Json body;
    std::string expected;
  };
  // Kind is matched exactly: "Bulk" and " sample" are refused rather than folded or trimmed. The
  // bad date cases omit kind on a sample packet and still reach the date check, so a single-kind
  // packet supplies its own kind; a sample_and_bulk packet must be told.
  const Case cases[] = {
      {Json{{"rfq_recipient_id", 999}}, "404 not_found: RFQ recipient not found: id 999"},
      {Json{{"rfq_recipient_id", sent}},
       "409 invalid_transition: invalid status transition: Tex Ltd has not accepted this packet "
       "(their status is sent) — a production order can only be placed on an accepted recipient"},
      {Json{{"rfq_recipient_id", blacklisted}},
       "400 validation: validation error: Black Ltd is blacklisted — new production cannot be "
       "placed with them"},
      {Json{{"rfq_recipient_id", sample}, {"kind", "bulk"}},
       "400 validation: validation error: packet PJ-01-RFQ-2 is a sample packet — it cannot "
       "place a bulk order"},
      {Json{{"rfq_recipient_id", sample}, {"kind", "Bulk"}},
       "400 validation: validation error: kind must be one of: sample, bulk"},
      {Json{{"rfq_recipient_id", sample}, {"kind", " sample"}},
       "400 validation: validation error: kind must be one of: sample, bulk"},
      {Json{{"rfq_recipient_id", both}},
       "400 validation: validation error: this packet covers sample and bulk — say which order "
       "this is (kind: \"sample\" or \"bulk\")"},
      {Json{{"rfq_recipient_id", sample}, {"due_date", "2025-13-01"}},
       "400 validation: validation error: due_date must be a date (YYYY-MM-DD), got 2025-13-01"},
      {Json{{"rfq_recipient_id", sample}, {"showroom_date", "later"}},
       "400 validation: validation error: showroom_date must be a date (YYYY-MM-DD), got later"},
      {Json{{"rfq_recipient_id", empty_grid}},
       "400 validation: validation error: the packet carries no quantities to seed an order from"},
      {Json{{"rfq_recipient_id", sample}, {"actor_id", 3}},
       "403 forbidden: rahim (Designer) cannot edit production — the core grants production "
       "edits to the CEO, the Project Manager and the Merchandiser"},
      {Json{{"rfq_recipient_id", sample}, {"actor_id", -5}},
       "404 not_found: user not found: id -5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reply_text(ws.place(c.body)), c.expected) << c.body.dump();
    // Four zeros stand for orders, quantities, milestones and production audit rows. Checking
    // inside the loop ties a stray row to the case that wrote it.
    EXPECT_EQ(ws.written(), "0/0/0/0") << c.body.dump();
  }
  EXPECT_EQ(reply_text(ws.call("POST", "/api/v1/production/orders", Json::array())),
            "400 validation: request body must be a JSON object");
  // Comes last because with the module switched off even the valid sample body is refused, which
  // would hide the other reasons.
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('production', 1)");
  EXPECT_EQ(error_code(ws.place(Json{{"rfq_recipient_id", sample}})), "module_switched_off");
  EXPECT_EQ(ws.written(), "0/0/0/0");
}

// A sample order is sized from the grid's ratios, not its quantities: the 40, 60, 30 and 45 pieces
// play no part and the order comes to 2 + 3 + 2 + 3 = 10. A ratio of 0 is treated like a missing
// one and replaced by the size's default.
TEST(Placing, SampleOfASampleAndBulkPacketAsksForOneRatioSet) {
  ProductionWorkspace ws;
  const int64_t r = ws.accepted_recipient("sample_and_bulk");
  auto reply = ws.place(Json{{"rfq_recipient_id", r}, {"kind", "sample"}});
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  // Ratios 2 and 3 as given; Sand's rows have none (S) and 0 (M): the default ratios 2 and 3.
  EXPECT_EQ(ws.text("SELECT group_concat(quantity, ' ') FROM (SELECT quantity FROM "
                    "production_quantities ORDER BY id)"),
            "2 3 2 3");
  // No quote was recorded for this recipient, so source and total are null. An unpriced order is
  // still placed; it is not given a zero price.
  EXPECT_EQ(reply.body["unit_cost_source"], nullptr);
  EXPECT_EQ(reply.body["agreed_total_minor"], nullptr);
}

// Walks one recipient through the gate: no sample yet, sample unfinished, refused overrides, then
// a valid override. A second recipient shows the gate open without one.
TEST(Placing, TheBulkOrderWaitsForTheSampleUnlessOverridden) {
  ProductionWorkspace ws;
  const int64_t r = ws.accepted_recipient("sample_and_bulk");
  const std::string waiting_none =
      "409 invalid_transition: invalid status transition: the bulk order waits for the sample: no "
      "sample order has been placed yet. A CEO or Project Manager can override with a recorded "
      "reason.";
  EXPECT_EQ(reply_text(ws.place(Json{{"rfq_recipient_id", r}, {"kind", "bulk"}})), waiting_none);
  ASSERT_EQ(ws.place(Json{{"rfq_recipient_id", r}, {"kind", "sample"}}).status, 201);
  // Without a WHERE clause this is safe to read as "the sample order", since it is the one order
  // in the workspace at this point. The status set here reappears in the waiting text and in the
  // audit detail.
  ws.db().exec("UPDATE production_orders SET status = 'in_production'");
  // The sample order has left rows, so the baseline is no longer all zeros and the cases below
  // compare with this snapshot.
  const std::string before = ws.written();

  struct Case {
    Json body;
    std::string expected;
  };
  const std::string waiting =
      "409 invalid_transition: invalid status transition: the bulk order waits for the sample: "
      "sample order PJ-01-PO-1 is still in_production. A CEO or Project Manager can override "
      "with a recorded reason.";
  // A reason made of spaces counts as no override, even from user 2, who may override. A real
  // reason first needs an actor and then an allowed one: user 4 can place orders but cannot
  // override.
  const Case cases[] = {
      {Json{{"kind", "bulk"}}, waiting},
      {Json{{"kind", "bulk"}, {"override_reason", "   "}, {"actor_id", 2}}, waiting},
      {Json{{"kind", "bulk"}, {"override_reason", "store opening"}},
       "400 validation: validation error: overriding the sample-before-bulk gate names its actor "
       "— field 'actor_id' is required"},
      {Json{{"kind", "bulk"}, {"override_reason", "store opening"}, {"actor_id", 4}},
       "403 forbidden: forbidden: only the CEO and the Project Manager can override the "
       "sample-before-bulk gate"},
      // The gate passes by override, then a later step refuses: no override is recorded.
      {Json{{"kind", "bulk"},
            {"override_reason", "store opening"},
            {"actor_id", 2},
            {"due_date", "2025-13-01"}},
       "400 validation: validation error: due_date must be a date (YYYY-MM-DD), got 2025-13-01"},
  };
  // Copies each case because the recipient id, known only at run time, is added to the body and
  // the array is const.
  for (auto c : cases) {
    c.body["rfq_recipient_id"] = r;
    EXPECT_EQ(reply_text(ws.place(c.body)), c.expected) << c.body.dump();
    EXPECT_EQ(ws.written(), before) << c.body.dump();
  }

  // The reason has a leading space on purpose: it is accepted as non-blank and the audit row below
  // must hold it exactly as sent, untrimmed.
  auto placed = ws.place(Json{{"rfq_recipient_id", r},
                              {"kind", "bulk"},
                              {"override_reason", " store opening"},
                              {"actor_id", 2}});
  ASSERT_EQ(placed.status, 201) << placed.body.dump();
  // The inner min(id) skips the first production audit row, written when the sample was placed,
  // leaving the two rows of this request. Ordered by id, the override comes before the placement,
  // and its sample_state records what the gate was waiting for.
  EXPECT_EQ(ws.text("SELECT group_concat(action || ' ' || user_id || ' ' || detail, char(10)) "
                    "FROM (SELECT * FROM audit_log WHERE action LIKE 'production.%' AND id > "
                    "(SELECT min(id) FROM audit_log WHERE action LIKE 'production.%') ORDER BY "
                    "id)"),
            "production.bulk_override 2 {\"reason\":\" store opening\",\"rfq_recipient_id\":" +
                std::to_string(r) +
                ",\"sample_state\":\"sample order PJ-01-PO-1 is still in_production\"}\n"
                "production.order_placed 2 {\"order_kind\":\"bulk\",\"production_order_id\":2,"
                "\"rfq_recipient_id\":" +
                std::to_string(r) + ",\"unit_cost_source\":null}");

  // A completed sample lets the bulk order through with no override recorded.
  const int64_t other = ws.accepted_recipient("sample_and_bulk");
  ASSERT_EQ(ws.place(Json{{"rfq_recipient_id", other}, {"kind", "sample"}}).status, 201);
  // Limited to the second recipient, so the first one's sample stays in production and does not
  // affect this check.
  ws.db().execute("UPDATE production_orders SET status = 'completed' WHERE rfq_recipient_id = ?1",
                  other);
  // The reason comes without an actor, which a closed gate refuses, as the case above shows.
  // Getting 201 means an open gate does not examine the override fields at all.
  ASSERT_EQ(ws.place(Json{{"rfq_recipient_id", other}, {"kind", "bulk"}, {"override_reason", "x"}})
                .status,
            201);
  // The single row is the override made for the first recipient.
  EXPECT_EQ(ws.count("SELECT count(*) FROM audit_log WHERE action = 'production.bulk_override'"),
            1);
}

TEST(Placing, DirectOrdersPriceAndSpreadTheirOwn) {
  ProductionWorkspace ws;
  // Each sheet serves one outcome. Sheet 1 is approved for style 1 at 900 and can price an order;
  // 2 is a draft; 3 is approved but belongs to style 2; 4 is superseded.
  ws.db().exec(
      "INSERT INTO styles (id, season_id, code, name) VALUES (2, 1, 'AB-12', 'Kurta');"
      "INSERT INTO cost_sheets (id, style_id, sheet_no, status, currency, "
      "total_cost_per_pc_minor) VALUES (1, 1, 1, 'approved', 'USD', 900), (2, 1, 2, 'draft', "
      "'USD', 1), (3, 2, 1, 'approved', 'USD', 1), (4, 1, 3, 'superseded', 'USD', 1);");
  const int64_t working = ws.version(testing::two_colourway_snapshot(), "Draft", 1, false);
  // Starts from a body that is valid except for a price and lays the extra keys over it, so each
  // case states only its difference. A null in the extra replaces the value with null; it does not
  // remove the key.
  auto direct = [&](Json extra) {
    Json body{{"vendor_id", ws.vendor_id},
              {"version_id", ws.version_id},
              {"order_kind", "sample"},
              {"quantity_total", 100}};
    for (auto& [k, v] : extra.items()) body[k] = v;
    return ws.place(body);
  };

  auto from_sheet = direct(Json{{"cost_sheet_id", 1}});
  ASSERT_EQ(from_sheet.status, 201) << from_sheet.body.dump();
  EXPECT_EQ(from_sheet.body["direct"], true);
  EXPECT_EQ(from_sheet.body["origin"], "direct");
  EXPECT_FALSE(from_sheet.body.contains("packet"));
  EXPECT_FALSE(from_sheet.body.contains("recipient"));
  EXPECT_EQ(from_sheet.body["service_linked"], false);
  EXPECT_EQ(from_sheet.body["unit_cost_source"], "cost_sheet");
  EXPECT_EQ(from_sheet.body["currency"], "USD");
  // 900 per piece from the sheet times the 100 pieces requested gives 90000.
  EXPECT_EQ(from_sheet.body["agreed_total_minor"], 90000);
  // The request gave only a total of 100, so the 15 pieces on the second row come from the
  // server's own split.
  EXPECT_EQ(from_sheet.body["quantities"][1]["quantity"], 15);

  // Its own price wins and the sheet is not read: a draft sheet of another style passes.
  auto own = direct(Json{{"unit_cost_minor", 0}, {"cost_sheet_id", 3}, {"currency", "BDT"}});
  ASSERT_EQ(own.status, 201) << own.body.dump();
  // A price of 0 is a stated price, not a missing one: the source is "direct" and the total is 0,
  // not null. The sheet is still linked, though it priced nothing.
  EXPECT_EQ(own.body["unit_cost_source"], "direct");
  EXPECT_EQ(own.body["agreed_total_minor"], 0);
  EXPECT_EQ(own.body["cost_sheet_id"], 3);
  EXPECT_EQ(own.body["currency"], "BDT");
  // Takes the newest row because the order priced from the sheet wrote the same action. The direct
  // road's detail carries "direct" and has no rfq_recipient_id key.
  EXPECT_EQ(ws.text("SELECT detail FROM audit_log WHERE action = 'production.order_placed' "
                    "ORDER BY id DESC LIMIT 1"),
            "{\"direct\":true,\"order_kind\":\"sample\",\"production_order_id\":2,"
            "\"unit_cost_source\":\"direct\"}");
  const std::string before = ws.written();

  struct Case {
    Json extra;
    std::string expected;
  };
  // Field shape is checked strictly: "1", true and 1.0 are not integers, and " bulk" is not
  // trimmed. An empty quantities array is refused even though the body still has quantity_total
  // 100, so the total does not stand in for it. Sheet refusals quote the sheet_no, not the id: id
  // 4 appears as #3.
  const Case cases[] = {
      {Json{{"vendor_id", "1"}}, "400 validation: missing or non-integer field: vendor_id"},
      {Json{{"version_id", nullptr}}, "400 validation: missing or non-integer field: version_id"},
      {Json{{"order_kind", "   "}}, "400 validation: missing or empty field: order_kind"},
      {Json{{"order_kind", " bulk"}},
       "400 validation: validation error: order_kind must be one of: sample, bulk"},
      {Json{{"vendor_id", 999}}, "404 not_found: vendor not found: id 999"},
      {Json{{"version_id", 999}}, "404 not_found: tech pack version not found: id 999"},
      {Json{{"version_id", working}},
       "400 validation: validation error: v2 is still a working draft — a direct order names a "
       "frozen pack version, so the factory works from sealed paper"},
      {Json{{"unit_cost_minor", -1}},
       "400 validation: validation error: unit_cost_minor cannot be negative"},
      {Json{{"cost_sheet_id", 99}}, "404 not_found: cost sheet not found: id 99"},
      {Json{{"cost_sheet_id", 0}}, "404 not_found: cost sheet not found: id 0"},
      // Its own price still links the sheet: one that is not there is named,
      // never left to the database's foreign key.
      {Json{{"unit_cost_minor", 5}, {"cost_sheet_id", 0}},
       "404 not_found: cost sheet not found: id 0"},
      {Json{{"unit_cost_minor", 5}, {"cost_sheet_id", -1}},
       "404 not_found: cost sheet not found: id -1"},
      {Json{{"unit_cost_minor", 5}, {"cost_sheet_id", 99}},
       "404 not_found: cost sheet not found: id 99"},
      // A sheet that does not read is refused, never taken for no sheet.
      {Json{{"cost_sheet_id", "1"}}, "400 validation: non-integer field: cost_sheet_id"},
      {Json{{"cost_sheet_id", true}}, "400 validation: non-integer field: cost_sheet_id"},
      {Json{{"cost_sheet_id", Json{{"id", 1}}}},
       "400 validation: non-integer field: cost_sheet_id"},
      {Json{{"cost_sheet_id", 1.0}}, "400 validation: non-integer field: cost_sheet_id"},
      {Json{{"cost_sheet_id", 3}},
       "400 validation: validation error: that cost sheet belongs to a different style"},
      {Json{{"cost_sheet_id", 2}},
       "400 validation: validation error: cost sheet #2 is still a draft — approve it before "
       "pricing an order from it"},
      {Json{{"cost_sheet_id", 4}},
       "400 validation: validation error: cost sheet #3 is still a draft — approve it before "
       "pricing an order from it"},
      {Json{{"quantities", Json::array({Json{{"size_label", "M"}}})}},
       "400 validation: invalid quantities: "},
      {Json{{"quantities", Json::array()}},
       "400 validation: validation error: the order needs at least one quantity row"},
      // A recipient id that is no integer takes the direct road.
      {Json{{"rfq_recipient_id", "1"}, {"vendor_id", nullptr}},
       "400 validation: missing or non-integer field: vendor_id"},
  };
  for (const auto& c : cases) {
    const std::string got = reply_text(direct(c.extra));
    // The JSON reader's own reason follows "invalid quantities: ".
    const bool reason_follows = c.expected.back() == ' ';
    // For the case ending in a space only the first 36 characters are compared, so the test does
    // not depend on the JSON library's wording. The others must match in full.
    EXPECT_EQ(reason_follows ? got.substr(0, c.expected.size()) : got, c.expected)
        << c.extra.dump();
    EXPECT_EQ(ws.written(), before) << c.extra.dump();
  }
}

}  // namespace
}  // namespace loomaris::production
