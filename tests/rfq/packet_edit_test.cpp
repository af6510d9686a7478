// Editing a packet: the rules of composing applied again, the new hash, the
// cleared PDF link, and the refusals of a packet that is a record already or
// has a dispatch on its way.
#include <gtest/gtest.h>

#include "rfq/packet_rules.hpp"
#include "rfq_fixture.hpp"

namespace loomaris {
namespace {

using testing::RfqWorkspace;

// A workspace with one sample packet already composed. The constructor's order matters: the packet
// names both the version and cost sheet 1, so both rows have to exist before create is called.
struct Edit : RfqWorkspace {
  int64_t v = 0;
  // The field hides the base's packet(...) helper of the same name, so inside this struct the name
  // means the id of the composed packet.
  int64_t packet = 0;
  Edit() {
    // "PP Approved" is enough for a sample packet but not for a bulk one; the refusal of
    // packet_type "bulk" depends on this.
    v = version(testing::two_colourway_snapshot(), "PP Approved");
    // The sheet is in USD while the packet is composed in BDT, so a test can tell a kept currency
    // from one taken over from the sheet.
    db().exec(
        "INSERT INTO cost_sheets (id, style_id, sheet_no, status, currency) VALUES "
        "(1, 1, 1, 'approved', 'USD')");
    auto reply = create(Json{{"version_id", v},
                             {"packet_type", "sample"},
                             {"cost_sheet_id", 1},
                             {"currency", "BDT"},
                             {"terms", "FOB"}});
    packet = reply.body["id"].get<int64_t>();
  }
  ApiReply edit(Json body) { return packet_call("PUT", packet, "", std::move(body)); }
  // Joins status and message so that one comparison checks both.
  std::string refusal(Json body) {
    auto reply = edit(std::move(body));
    return std::to_string(reply.status) + " " + testing::error_message(reply);
  }
};

TEST(RfqPacketEdit, AnEmptyEditKeepsTheHashAndStillRecordsItsEvent) {
  Edit ws;
  std::string hash = ws.text("SELECT snapshot_hash FROM rfq_packets");
  // A marker that no clock would write, so a renewed timestamp shows however soon the edit follows
  // the composing.
  ws.db().exec("UPDATE rfq_packets SET updated_at = 't0'");
  auto reply = ws.edit(Json::object());
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["snapshot_hash"], hash);
  EXPECT_NE(reply.body["updated_at"], "t0");
  ASSERT_EQ(reply.body["events"].size(), 2u);
  EXPECT_EQ(reply.body["events"][1]["event_type"], "updated");
  EXPECT_EQ(reply.body["events"][1]["status"], "draft");
  // No quantities were given when composing, so the default grid applies: sizes S, M, L and XL at
  // 2, 3, 3 and 2 make 10 for each of two colourways, 20 in all.
  EXPECT_EQ(reply.body["events"][1]["detail"],
            (Json{{"quantity_total", 20}, {"snapshot_hash", hash}}));
}

// A key left out keeps its value, as currency does here; null unlinks the cost sheet, and an empty
// string is stored as an empty string.
TEST(RfqPacketEdit, KeysKeepClearOrReplaceAndTheGridIsReplacedWhole) {
  Edit ws;
  std::string hash = ws.text("SELECT snapshot_hash FROM rfq_packets");
  auto reply = ws.edit(Json{
      {"terms", ""},
      {"notes", nullptr},
      {"cost_sheet_id", nullptr},
      {"response_due_date", 12},
      {"quantities", Json::parse(R"([{"colourway_id":7,"size_label":" XL ","quantity":40}])")}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["terms"], "");
  EXPECT_EQ(reply.body["cost_sheet_id"], nullptr);
  EXPECT_EQ(reply.body["currency"], "BDT");  // defaulted only when blank
  // The total is 40, not 60: the 20 pieces of the default grid are gone rather than added to.
  EXPECT_EQ(reply.body["quantity_total"], 40);
  ASSERT_EQ(reply.body["quantities"].size(), 1u);
  EXPECT_EQ(reply.body["quantities"][0]["size_label"], "XL");
  // The row sent no ratio, so it takes the default for its trimmed label, which is 2 for XL.
  EXPECT_EQ(reply.body["quantities"][0]["ratio"], 2);
  EXPECT_NE(reply.body["snapshot_hash"], hash);
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_quantities"), 1);
  // The stored hash is what the stored values give.
  auto stored = rfq::load_rfq_packet(ws.db(), ws.packet);
  // The hash is worked out again from the loaded row together with the version's own hash, so a
  // packet's fingerprint also depends on the frozen pack it was composed from.
  EXPECT_EQ(rfq::stored_rfq_packet_hash(ws.db(), *stored,
                                        ws.text("SELECT snapshot_hash FROM tech_pack_versions")),
            stored->snapshot_hash);
  // A null currency falls back to the linked sheet's.
  ws.edit(Json{{"cost_sheet_id", 1}, {"currency", nullptr}});
  // The packet held BDT until this edit, so USD can only have come from the sheet that the same
  // edit linked again.
  EXPECT_EQ(ws.text("SELECT currency FROM rfq_packets"), "USD");
}

TEST(RfqPacketEdit, AnEditClearsTheExportedPdfSoTheOldFileIsNotSent) {
  Edit ws;
  ws.attach_pdf(ws.packet);
  // Set directly in the table so that the edit has a status to bring back to draft.
  ws.db().exec("UPDATE rfq_packets SET status = 'ready'");
  auto reply = ws.edit(Json{{"terms", "CIF"}});
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["pdf_asset_id"], nullptr);
  EXPECT_EQ(reply.body["status"], "draft");
  // The event names the status the packet had when the edit began.
  EXPECT_EQ(reply.body["events"].back()["status"], "ready");
  // Only the packet's link is cleared; the asset row of the earlier export stays.
  EXPECT_EQ(ws.count("SELECT count(*) FROM assets WHERE kind = 'rfq_pdf'"), 1);
}

TEST(RfqPacketEdit, RefusalsLeaveThePacketUnchanged) {
  Edit ws;
  // In SQLite, || gives NULL as soon as one operand is NULL, so this works as a fingerprint only
  // while all four columns are filled; the fixture's terms "FOB" see to that for terms.
  std::string before =
      ws.text("SELECT snapshot_hash || terms || packet_type || updated_at FROM rfq_packets");
  EXPECT_EQ(ws.refusal(Json{{"packet_type", "bulk"}}),
            "400 validation error: a bulk RFQ needs the pack Approved for Bulk — v1 was frozen at "
            "\"PP Approved\". Approve the pack for bulk and freeze a new version first.");
  // The type is compared with case, so "Sample" is not taken for "sample".
  EXPECT_EQ(ws.refusal(Json{{"packet_type", "Sample"}}),
            "400 validation error: packet_type must be one of: sample, bulk, sample_and_bulk");
  // An empty list is not the same as a missing key: the missing key keeps the grid, the empty list
  // would leave none and is refused.
  EXPECT_EQ(ws.refusal(Json{{"quantities", Json::array()}}),
            "400 validation error: the packet needs at least one quantity row");
  EXPECT_EQ(
      ws.refusal(Json{
          {"quantities", Json::parse(R"([{"colourway_id":3,"size_label":"M","quantity":1}])")}}),
      "400 validation error: a quantity row names a colourway that is not in the frozen pack "
      "version");
  EXPECT_EQ(ws.refusal(Json::array()), "400 request body must be a JSON object");
  ws.db().exec("UPDATE cost_sheets SET status = 'superseded'");
  // The body names only terms, yet the sheet linked earlier is checked again.
  EXPECT_EQ(ws.refusal(Json{{"terms", "x"}}),
            "400 validation error: cost sheet #1 is still a draft — approve it before quoting its "
            "numbers in an RFQ packet");
  // Puts the sheet back so that the next refusals come from the dispatch, the recipient and the
  // packet status.
  ws.db().exec("UPDATE cost_sheets SET status = 'approved'");

  // A dispatch on its way: its payload carries the packet as it was.
  int64_t r = ws.recipient(ws.packet, ws.vendor("Svc", "service", 40));
  ws.db().execute(
      "INSERT INTO dispatch_outbox (rfq_recipient_id, kind, client_ref, payload_json, state) "
      "VALUES (?1, 'job_create', 'x', '{}', 'sending')",
      r);
  EXPECT_EQ(ws.refusal(Json{{"terms", "x"}}),
            "409 invalid status transition: packet PJ-01-RFQ-1 has a dispatch on its way to a "
            "vendor — abandon it or let it finish before editing");
  // With the dispatch abandoned, the next refusal can only come from the recipient's status.
  ws.db().exec("UPDATE dispatch_outbox SET state = 'abandoned'");
  ws.db().exec("UPDATE rfq_recipients SET status = 'accepted'");
  // The packet row still says draft here; an accepted recipient alone is enough to lock it.
  EXPECT_EQ(ws.refusal(Json{{"terms", "x"}}),
            "409 invalid status transition: packet PJ-01-RFQ-1 already has sent recipients — its "
            "terms and quantities are a record now, not a draft");
  ws.db().exec("UPDATE rfq_packets SET status = 'sent'");
  // The recipient is still accepted, but the message now speaks of the packet, so the packet's own
  // status is looked at first.
  EXPECT_EQ(ws.refusal(Json{{"terms", "x"}}),
            "409 invalid status transition: packet PJ-01-RFQ-1 is sent — it can no longer be "
            "edited");
  EXPECT_EQ(testing::error_message(ws.packet_call("PUT", 99, "", Json::object())),
            "RFQ packet not found: id 99");
  // The direct updates above touched only status columns, so a difference here would come from a
  // refused edit.
  EXPECT_EQ(ws.text("SELECT snapshot_hash || terms || packet_type || updated_at FROM rfq_packets"),
            before);
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_dispatch_events WHERE event_type = 'updated'"), 0);
}

}  // namespace
}  // namespace loomaris
