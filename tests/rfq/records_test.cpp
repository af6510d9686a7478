// The packet records, the event log and the status roll-up.
#include <gtest/gtest.h>

#include <vector>

#include "api/schema_table.hpp"
#include "db/migrations.hpp"
#include "rfq/events.hpp"
#include "rfq/records.hpp"
#include "rfq_fixture.hpp"

namespace loomaris {
namespace {

using testing::RfqWorkspace;

// One row of the roll-up table. Each word in recipients is stored as the status of one recipient,
// and pdf says whether an exported file is linked to the packet before the roll-up runs.
struct RollUpCase {
  std::vector<std::string> recipients;
  bool pdf;
  const char* expected;
};

TEST(RfqRollUp, ThePacketStatusFollowsItsRecipientsAndItsPdf) {
  // Recipients outrank the PDF. Accepted, completed and in production count as sent, so four such
  // recipients give "sent", while one sent beside a draft or a declined one gives "partially
  // sent". With nobody sent the PDF alone decides: a queued recipient gives "ready" with it and
  // "draft" without.
  const RollUpCase cases[] = {
      {{}, false, "draft"},
      {{}, true, "ready"},
      {{"sent", "draft"}, false, "partially sent"},
      {{"sent", "declined"}, true, "partially sent"},
      {{"accepted", "completed", "in production", "sent"}, false, "sent"},
      {{"queued"}, true, "ready"},
      {{"exported"}, true, "ready"},
      {{"queued"}, false, "draft"},
      {{"failed", "declined"}, false, "draft"},
      {{"Sent"}, false, "draft"},  // compared exactly
  };
  for (const auto& c : cases) {
    // A new workspace for each case keeps one packet in the table, which the status query below
    // relies on because it has no WHERE.
    RfqWorkspace ws;
    int64_t packet = ws.packet(ws.version(testing::two_colourway_snapshot()));
    if (c.pdf) ws.attach_pdf(packet);
    for (size_t i = 0; i < c.recipients.size(); ++i) {
      ws.recipient(packet, ws.vendor("V" + std::to_string(i)), c.recipients[i]);
    }
    rfq::update_rfq_packet_status(ws.db(), packet);
    EXPECT_EQ(ws.text("SELECT status FROM rfq_packets"), c.expected)
        << ::testing::PrintToString(c.recipients) << " pdf " << c.pdf;
  }
}

TEST(RfqRollUp, WritesOnlyWhenTheStatusChangesAndLeavesClosedPacketsAlone) {
  RfqWorkspace ws;
  int64_t packet = ws.packet(ws.version(testing::two_colourway_snapshot()));
  ws.recipient(packet, ws.vendor("A"), "sent");
  // The marker 't0' can only disappear if the roll-up writes the row, so the comparison below
  // yields 1 for a real change from draft to sent.
  ws.db().exec("UPDATE rfq_packets SET updated_at = 't0'");
  rfq::update_rfq_packet_status(ws.db(), packet);
  EXPECT_EQ(ws.text("SELECT status || '|' || (updated_at != 't0') FROM rfq_packets"), "sent|1");
  // The status is already "sent" here, so a second roll-up computes the same word and must leave
  // the new marker in place.
  ws.db().exec("UPDATE rfq_packets SET updated_at = 't1'");
  rfq::update_rfq_packet_status(ws.db(), packet);
  EXPECT_EQ(ws.text("SELECT updated_at FROM rfq_packets"), "t1");

  for (const char* word : {"closed", "cancelled"}) {
    ws.db().execute("UPDATE rfq_packets SET status = ?1, updated_at = 't2'", word);
    // With its one recipient back at draft and no PDF, an open packet would roll up to "draft".
    // Keeping the closed word and 't2' therefore shows that the recipients are not applied at all.
    ws.db().exec("UPDATE rfq_recipients SET status = 'draft'");
    rfq::update_rfq_packet_status(ws.db(), packet);
    EXPECT_EQ(ws.text("SELECT status || '|' || updated_at FROM rfq_packets"),
              std::string(word) + "|t2");
  }
  EXPECT_EQ(testing::failure_text([&] { rfq::update_rfq_packet_status(ws.db(), 99); }),
            "404 not_found: RFQ packet not found: id 99");
}

TEST(RfqEvents, ListOldestFirstWithDetailParsedAndPacketWideEventsWithoutRecipient) {
  RfqWorkspace ws;
  int64_t packet = ws.packet(ws.version(testing::two_colourway_snapshot()));
  int64_t recipient = ws.recipient(packet, ws.vendor("A"));
  // The keys go in as z, a and are stored sorted, as the raw text below shows.
  rfq::insert_rfq_dispatch_event(ws.db(), packet, std::nullopt, "created", "draft",
                                 Json{{"z", 1}, {"a", "x"}}, 1);
  rfq::insert_rfq_dispatch_event(ws.db(), packet, recipient, "pdf_exported", std::nullopt,
                                 Json(nullptr), std::nullopt);
  // Plain SQL is used because the insert function takes a parsed Json value and could not store
  // broken text.
  ws.db().execute(
      "INSERT INTO rfq_dispatch_events (rfq_packet_id, event_type, detail) VALUES (?1, 'x', "
      "'{broken')",
      packet);
  // group_concat skips SQL NULL, so the word null in the middle proves that a null detail is
  // stored as JSON text.
  EXPECT_EQ(ws.text("SELECT group_concat(detail, ' ') FROM rfq_dispatch_events"),
            R"({"a":"x","z":1} null {broken)");
  auto events = rfq::list_rfq_dispatch_events(ws.db(), packet);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["recipient_id"], nullptr);
  EXPECT_EQ(events[0]["detail"], (Json{{"a", "x"}, {"z", 1}}));
  EXPECT_EQ(events[0]["actor_id"], 1);
  EXPECT_EQ(events[0]["status"], "draft");
  EXPECT_EQ(events[1]["recipient_id"], recipient);
  EXPECT_EQ(events[1]["status"], nullptr);
  // Unreadable detail comes back as null, so one bad row does not stop the whole log from being
  // listed.
  EXPECT_EQ(events[2]["detail"], nullptr);
  EXPECT_EQ(events[0].size(), 7u);
}

TEST(RfqRecords, QuantitiesWithoutAColourwayListFirst) {
  RfqWorkspace ws;
  int64_t packet = ws.packet(ws.version(testing::two_colourway_snapshot()));
  // The rows go in as 7, 5, NULL, the reverse of the expected order, so listing by insertion would
  // fail.
  ws.db().execute(
      "INSERT INTO rfq_quantities (rfq_packet_id, colourway_id, size_label, quantity) VALUES "
      "(?1, 7, 'S', 1), (?1, 5, 'S', 2), (?1, NULL, 'M', 3)",
      packet);
  auto rows = rfq::list_rfq_quantities(ws.db(), packet);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].colourway_id);
  EXPECT_EQ(rows[1].colourway_id, 5);
  EXPECT_EQ(rows[2].colourway_id, 7);
  EXPECT_EQ(rfq::rfq_packet_to_json(*rfq::load_rfq_packet(ws.db(), packet)).size(), 18u);
}

}  // namespace
}  // namespace loomaris

namespace loomaris {
namespace {

TEST(RfqRecords, EveryStartGivesAnOlderQuoteTableItsCurrencyAndMoq) {
  testing::RfqWorkspace ws;
  // Dropping both columns leaves the quote table in an older shape, with eight columns numbered 0
  // to 7. The schema run must add the two back at the end, which is why the query reads from cid 8
  // on.
  ws.db().exec(
      "ALTER TABLE rfq_quotes DROP COLUMN moq; ALTER TABLE rfq_quotes DROP COLUMN currency;");
  db::run_schema(ws.db(), api::schema_areas());
  db::run_schema(ws.db(), api::schema_areas());  // a second run changes nothing
  EXPECT_EQ(ws.text("SELECT group_concat(name, ',') FROM pragma_table_info('rfq_quotes') WHERE "
                    "cid >= 8"),
            "currency,moq");
}

}  // namespace
}  // namespace loomaris
