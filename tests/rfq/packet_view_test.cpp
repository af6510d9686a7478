// The packet view: what it gathers, what it shows for missing parts, and its
// refusal of a packet whose frozen pack content was damaged.
#include <gtest/gtest.h>

#include "rfq_fixture.hpp"

namespace loomaris {
namespace {

using testing::RfqWorkspace;

// Every object of the value, nested ones too, has its keys in ascending order.
bool keys_sorted(const std::string& text) {
  // The reply text is written by the canonical writer; reading it back and
  // writing it again gives the same bytes only when keys came in order.
  return json::to_compact(Json::parse(text)) == text;
}

// Fills the tables by hand, reads the view once, then changes the style and cost sheet rows and
// reads it again.
TEST(RfqPacketView, GathersGridRecipientsQuotesDispatchAndCostSheet) {
  RfqWorkspace ws;
  int64_t v = ws.version(testing::two_colourway_snapshot());
  int64_t packet = ws.packet(v);
  // The rows go in out of order, colourway 7 first and the one without a colourway second, so the
  // order of the view cannot simply be that of insertion.
  ws.db().execute(
      "INSERT INTO rfq_quantities (rfq_packet_id, colourway_id, size_label, ratio, quantity) "
      "VALUES (?1, 7, 'M', 3, 9), (?1, NULL, 'S', NULL, 2), (?1, 5, 'L', 3, 4)",
      packet);
  int64_t a = ws.recipient(packet, ws.vendor("Alpha"));
  int64_t b = ws.recipient(packet, ws.vendor("Beta"));
  ws.db().execute(
      "INSERT INTO rfq_quotes (rfq_recipient_id, unit_cost_minor, currency) VALUES (?1, 500, "
      "'USD'), (?1, 450, NULL)",
      a);
  ws.db().execute("UPDATE rfq_packets SET currency = 'bdt ' WHERE id = ?1", packet);
  // Two dispatches for the same recipient, the failed one first; the view has room for a single
  // outbox entry.
  ws.db().execute(
      "INSERT INTO dispatch_outbox (rfq_recipient_id, kind, client_ref, payload_json, state) "
      "VALUES (?1, 'job_create', 'r1', '{}', 'failed'), (?1, 'job_create', 'r2', '{}', 'queued');"
      "",
      b);
  // last_synced_at is left unset, which the view has to show as null.
  ws.db().execute(
      "INSERT INTO job_sync_state (rfq_recipient_id, service_job_id, last_status, "
      "last_message_id) VALUES (?1, '77', 'Sent', 4)",
      b);
  auto reply = ws.packet_call("GET", packet);
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  // The const reference matters: on a const value nlohmann's operator[] needs the key to exist,
  // while on a non-const one it would insert a null and let a missing key pass a comparison with
  // nullptr.
  const Json& view = reply.body;
  ASSERT_EQ(view["quantities"].size(), 3u);
  EXPECT_EQ(view["quantities"][0]["colourway_id"], nullptr);
  // A row without a colourway stays in the grid with a null name.
  EXPECT_EQ(view["quantities"][0]["colourway_name"], nullptr);
  EXPECT_EQ(view["quantities"][1]["colourway_name"], "Navy");
  EXPECT_EQ(view["quantities"][2]["colourway_name"], "Sand");
  // Counting the members makes an added or dropped field fail here even when no other line looks
  // at it.
  EXPECT_EQ(view["quantities"][0].size(), 6u);
  EXPECT_EQ(view["style"], Json::parse(R"({"code":"PJ-01","id":1,"name":"Panjabi"})"));
  EXPECT_EQ(view["version_label"], "v1");
  EXPECT_EQ(view["cost_sheet"], nullptr);
  ASSERT_EQ(view["recipients"].size(), 2u);
  const Json& ra = view["recipients"][0];
  // Alpha has neither a dispatch nor a sync row; the object still carries both members, each null.
  EXPECT_EQ(ra["dispatch"], Json::parse(R"({"outbox":null,"sync":null})"));
  ASSERT_EQ(ra["quotes"].size(), 2u);
  // The flag of a quote in another currency than the packet's.
  EXPECT_EQ(ra["quotes"][0]["currency_mismatch"], true);
  // A quote stored without a currency is not counted as a mismatch.
  EXPECT_EQ(ra["quotes"][1]["currency_mismatch"], false);
  EXPECT_EQ(ra.size(), 17u);
  const Json& rb = view["recipients"][1];
  // No quotes gives an empty array, not null.
  EXPECT_EQ(rb["quotes"], Json::array());
  // Of Beta's two dispatches the view shows the one inserted later.
  EXPECT_EQ(rb["dispatch"]["outbox"]["state"], "queued");
  EXPECT_EQ(rb["dispatch"]["outbox"].size(), 5u);
  EXPECT_EQ(rb["dispatch"]["sync"],
            Json::parse(R"({"last_message_id":4,"last_status":"Sent","last_synced_at":null})"));
  EXPECT_TRUE(keys_sorted(json::to_compact(view)));

  // The style row gone, the cost sheet linked and then without a price.
  ws.db().exec(
      "PRAGMA foreign_keys = OFF; UPDATE styles SET id = 9 WHERE id = 1;"
      "INSERT INTO cost_sheets (id, style_id, sheet_no, status, currency, "
      "total_cost_per_pc_minor) VALUES (4, 9, 3, 'approved', 'BDT', 3153);"
      "UPDATE rfq_packets SET cost_sheet_id = 4; PRAGMA foreign_keys = ON;");
  auto later = ws.packet_call("GET", packet);
  // The style row now has id 9 while the pack still refers to 1, so the view keeps the id it was
  // given and leaves code and name null. Foreign keys were switched off for that update because a
  // referenced id was changed.
  EXPECT_EQ(later.body["style"], Json::parse(R"({"code":null,"id":1,"name":null})"));
  // Sheet id 4 and sheet number 3 differ on purpose of the check: swapping the two would show. The
  // price never set comes out as null beside the total that was.
  EXPECT_EQ(later.body["cost_sheet"],
            Json::parse(R"({"currency":"BDT","id":4,"sheet_no":3,"status":"approved",)"
                        R"("suggested_price_minor":null,"total_cost_per_pc_minor":3153})"));
}

TEST(RfqPacketView, ADamagedPackCannotBeShownAndFailsThePacksList) {
  RfqWorkspace ws;
  int64_t v = ws.version(testing::two_colourway_snapshot());
  ws.packet(v, "A");
  ws.packet(v, "B");
  auto list = ws.call("GET", "/api/v1/tech-packs/1/rfq-packets");
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(list.body["rfq_packets"].size(), 2u);
  EXPECT_EQ(list.body["rfq_packets"][1]["packet_no"], "B");
  // These packets have no quantity rows, and the list says so with an empty array.
  EXPECT_EQ(list.body["rfq_packets"][0]["quantities"], Json::array());

  // Only the content changes; the stored hash stays, so the two no longer agree.
  ws.db().execute("UPDATE tech_pack_versions SET snapshot_json = '{}' WHERE id = ?1", v);
  // The list does not skip packets it cannot show: one damaged version makes the whole request
  // fail, just as for a single packet.
  for (const char* path : {"/api/v1/rfq-packets/1", "/api/v1/tech-packs/1/rfq-packets"}) {
    auto reply = ws.call("GET", path);
    EXPECT_EQ(reply.status, 400) << path;
    EXPECT_EQ(testing::error_message(reply),
              "validation error: the frozen version's saved content does not match its "
              "fingerprint — it may have been damaged. Freeze a new version before composing an "
              "RFQ packet.");
  }
  EXPECT_EQ(ws.call("GET", "/api/v1/rfq-packets/9").status, 404);
  EXPECT_EQ(testing::error_message(ws.call("GET", "/api/v1/rfq-packets/9")),
            "RFQ packet not found: id 9");
  // The pack itself is looked up, so an unknown one is an error rather than an empty list.
  EXPECT_EQ(testing::error_message(ws.call("GET", "/api/v1/tech-packs/5/rfq-packets")),
            "tech pack not found: id 5");
  EXPECT_EQ(testing::error_message(ws.call("GET", "/api/v1/rfq-packets/x")), "invalid id: x");
  ws.db().exec("DELETE FROM rfq_packets");
  // The version is still damaged, but with no packets left the list succeeds: the content is
  // checked only on behalf of a packet.
  EXPECT_EQ(ws.call("GET", "/api/v1/tech-packs/1/rfq-packets").body_text, R"({"rfq_packets":[]})");
}

}  // namespace
}  // namespace loomaris
