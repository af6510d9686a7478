// Adding recipients, setting a recipient's status by hand and recording
// quotes: their refusals, what each writes, and what none of them writes
// once the pack content is damaged.
#include <gtest/gtest.h>

#include <limits>

#include "base/request_readers.hpp"
#include "rfq/recipients.hpp"
#include "rfq_fixture.hpp"

namespace loomaris {
namespace {

using testing::RfqWorkspace;

// Puts status, error code and message into one string, so that a comparison with "200" prints the
// reason when it fails.
std::string outcome(const ApiReply& reply) {
  if (reply.status == 200) return "200";
  return std::to_string(reply.status) + " " + testing::error_code(reply) + ": " +
         testing::error_message(reply);
}

// A workspace with one bulk packet in BDT and short calls for the three requests under test. The
// packet has no recipients yet; each test adds its own.
struct Packet : RfqWorkspace {
  int64_t v = 0;
  // Hides the base's packet(...) helper; in this struct the name is the packet's id.
  int64_t packet = 0;
  Packet() {
    v = version(testing::two_colourway_snapshot());
    packet = create(Json{{"version_id", v}, {"packet_type", "bulk"}, {"currency", "BDT"}})
                 .body["id"]
                 .get<int64_t>();
  }
  // Sends actor 3 with each call, which the recorded event is later compared with.
  ApiReply add(Json vendor_ids) {
    return packet_call("POST", packet, "/recipients",
                       Json{{"vendor_ids", std::move(vendor_ids)}, {"actor_id", 3}});
  }
  // The path carries the recipient's id and not the packet's, but the reply is the view of the
  // whole packet.
  ApiReply status(int64_t recipient, Json body) {
    return call("POST", "/api/v1/rfq-recipients/" + std::to_string(recipient) + "/status",
                std::move(body));
  }
  ApiReply quote(int64_t recipient, Json body) {
    return call("POST", "/api/v1/rfq-recipients/" + std::to_string(recipient) + "/quotes",
                std::move(body));
  }
};

TEST(RfqRecipients, CollectJsonIdsKeepsIntegersOnly) {
  // Strings, booleans, null, nested arrays and 7.0 are dropped without an error, as is
  // 18446744073709551615, which does not fit an int64_t. Negative numbers and duplicates stay, so
  // a caller has to deal with both.
  EXPECT_EQ(collect_json_ids(Json::parse(R"([5,"6",7.0,null,-2,true,[1],18446744073709551615,5])")),
            (std::vector<int64_t>{5, -2, 5}));
  // A value that is not an array gives no ids.
  EXPECT_TRUE(collect_json_ids(Json::object()).empty());
}

TEST(RfqRecipients, AddingStopsAtTheFirstRefusalAndKeepsWhatCameBefore) {
  Packet ws;
  int64_t alpha = ws.vendor("Alpha");
  int64_t beta = ws.vendor("Beta");
  int64_t black = ws.vendor("Black");
  ws.db().execute("UPDATE vendors SET blacklisted = 1 WHERE id = ?1", black);
  // "1" and 2.0 are not integers in JSON, so the first list ends up as empty as the second, and
  // all three get the same refusal.
  for (Json ids : {Json::parse(R"(["1", 2.0])"), Json::array(), Json(nullptr)}) {
    EXPECT_EQ(outcome(ws.add(ids)), "400 validation: choose at least one recipient vendor");
  }
  EXPECT_EQ(outcome(ws.packet_call("POST", 9, "/recipients", Json{{"vendor_ids", {1}}})),
            "404 not_found: RFQ packet not found: id 9");

  // The braces make the array [alpha, "7"]. The string is dropped rather than refused, so one
  // recipient is added.
  auto ok = ws.add(Json{alpha, "7"});
  ASSERT_EQ(ok.status, 200);
  ASSERT_EQ(ok.body["recipients"].size(), 1u);
  EXPECT_EQ(ok.body["recipients"][0]["status"], "draft");
  EXPECT_EQ(ok.body["recipients"][0]["vendor_kind_snapshot"], "factory");
  EXPECT_EQ(ok.body["events"].back()["event_type"], "recipients_added");
  EXPECT_EQ(ok.body["events"].back()["detail"], (Json{{"recipient_ids", {1}}}));
  EXPECT_EQ(ok.body["events"].back()["actor_id"], 3);
  EXPECT_EQ(ok.body["status"], "draft");

  // The vendors are handled one by one: Beta is stored, Black stops the call, and 99 is not
  // reached, otherwise the message would be about a missing vendor.
  EXPECT_EQ(outcome(ws.add(Json{beta, black, 99})),
            "400 validation: Black is blacklisted and cannot receive an RFQ");
  // Alpha was added by the first successful call; a vendor can be a recipient of a packet once.
  EXPECT_EQ(outcome(ws.add(Json{alpha})),
            "400 validation: Alpha is already a recipient of PJ-01-RFQ-1");
  EXPECT_EQ(outcome(ws.add(Json{99})), "404 not_found: vendor not found: id 99");
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_recipients"), 2);  // Beta stayed
  // The one event belongs to the call that succeeded. The call that stopped at Black kept Beta's
  // row but recorded no event.
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_dispatch_events WHERE event_type = "
                     "'recipients_added'"),
            1);
  ws.db().exec("UPDATE rfq_recipients SET status = 'sent'");
  // Gamma is a new vendor with nothing against it, so the refusal comes from the recipients
  // already marked as sent.
  EXPECT_EQ(outcome(ws.add(Json{ws.vendor("Gamma")})),
            "409 invalid_transition: invalid status transition: packet PJ-01-RFQ-1 already has "
            "sent recipients — its terms and quantities are a record now, not a draft");
}

// Goes through the refused words first, then what each accepted word writes to the recipient, the
// event and the packet.
TEST(RfqRecipients, ManualStatusWordsAndWhatEachWrites) {
  Packet ws;
  int64_t r = ws.recipient(ws.packet, ws.vendor("Alpha"));
  // The word is matched exactly: " accepted" with its leading space is unknown, while a lone space
  // counts as an empty field. "sent" has a message of its own, and "draft" cannot be set by hand
  // at all.
  struct Refusal {
    Json body;
    const char* expected;
  } refusals[] = {
      {Json{{"status", "sent"}},
       "400 validation: use the packet's Send action to record a send — a status edit cannot "
       "claim one"},
      {Json{{"status", " accepted"}},
       "400 validation: recipient status must be one of: queued, exported, failed, accepted, "
       "declined, in production, completed"},
      {Json{{"status", "draft"}},
       "400 validation: recipient status must be one of: queued, exported, failed, accepted, "
       "declined, in production, completed"},
      {Json{{"status", " "}}, "400 validation: missing or empty field: status"},
      // An answer that rolls the packet up as sent needs a send first.
      {Json{{"status", "accepted"}},
       "409 invalid_transition: invalid status transition: Alpha has not been sent the packet "
       "yet — record the send before setting \"accepted\""},
      {Json{{"status", "in production"}},
       "409 invalid_transition: invalid status transition: Alpha has not been sent the packet "
       "yet — record the send before setting \"in production\""},
      {Json{{"status", "completed"}},
       "409 invalid_transition: invalid status transition: Alpha has not been sent the packet "
       "yet — record the send before setting \"completed\""},
  };
  // All cases use the same recipient, so each one also depends on the earlier refusals having left
  // it in draft.
  for (const auto& c : refusals) EXPECT_EQ(outcome(ws.status(r, c.body)), c.expected);
  EXPECT_EQ(outcome(ws.status(99, Json{{"status", "queued"}})),
            "404 not_found: RFQ recipient not found: id 99");
  // A refused word changes neither the recipient nor the packet.
  EXPECT_EQ(ws.text("SELECT status FROM rfq_packets"), "draft");
  EXPECT_EQ(ws.text("SELECT status FROM rfq_recipients"), "draft");

  auto failed = ws.status(r, Json{{"status", "failed"}, {"note", "no reply"}, {"actor_id", 2}});
  ASSERT_EQ(failed.status, 200);
  // With "failed", the note becomes the recipient's error text as well as part of the event.
  EXPECT_EQ(failed.body["recipients"][0]["error"], "no reply");
  EXPECT_EQ(failed.body["events"].back()["detail"],
            (Json{{"note", "no reply"}, {"vendor_name", "Alpha"}}));
  // Declined is an answer that needs no send: it stamps responded_at.
  auto declined = ws.status(r, Json{{"status", "declined"}});
  // Declining without a note leaves the error of the earlier failure in place.
  EXPECT_EQ(declined.body["recipients"][0]["error"], "no reply");
  EXPECT_NE(declined.body["recipients"][0]["responded_at"], nullptr);
  ws.status(r, Json{{"status", "failed"}});
  // A second failure without a note does overwrite the old text, here with SQL NULL, which the
  // text helper returns as the word "NULL".
  EXPECT_EQ(ws.text("SELECT error FROM rfq_recipients"), "NULL");

  // Once sent, answers are recorded and roll the packet up.
  ws.db().exec("UPDATE rfq_recipients SET status = 'sent', sent_at = datetime('now')");
  auto accepted = ws.status(r, Json{{"status", "accepted"}});
  ASSERT_EQ(accepted.status, 200);
  // The packet's status follows from its recipients: one that has accepted makes the packet count
  // as sent.
  EXPECT_EQ(accepted.body["status"], "sent");
  EXPECT_EQ(accepted.body["events"].back()["status"], "accepted");
  // The roll-up also goes down again: with its only recipient back at queued, the packet returns
  // to draft.
  ws.status(r, Json{{"status", "queued"}});
  EXPECT_EQ(ws.text("SELECT status FROM rfq_packets"), "draft");
}

// First the refusals by value, by JSON type and by unknown recipient, then one nearly empty quote
// and one full quote.
TEST(RfqRecipients, AQuoteIsCheckedWholeThenStoredWithItsCurrencyAndMoq) {
  Packet ws;
  int64_t r = ws.recipient(ws.packet, ws.vendor("Alpha"));
  // Each body has a single fault. "2027-02-30" has the right shape but is no day of the calendar,
  // so checking the pattern alone would not be enough.
  struct Refusal {
    Json body;
    const char* expected;
  } refusals[] = {
      {Json{{"unit_cost_minor", -1}},
       "400 validation: validation error: unit_cost_minor cannot be negative"},
      {Json{{"total_cost_minor", -5}},
       "400 validation: validation error: total_cost_minor cannot be negative"},
      {Json{{"lead_days", -3}}, "400 validation: validation error: lead_days cannot be negative"},
      {Json{{"moq", -100}}, "400 validation: validation error: moq cannot be negative"},
      {Json{{"valid_until", "next week"}},
       "400 validation: validation error: valid_until must be a date written YYYY-MM-DD"},
      {Json{{"valid_until", "2027-02-30"}},
       "400 validation: validation error: valid_until must be a date written YYYY-MM-DD"},
  };
  for (const auto& c : refusals) EXPECT_EQ(outcome(ws.quote(r, c.body)), c.expected);
  // A member of the wrong JSON type is refused naming it, as a direct
  // order's unit cost is.
  const char* const whole_numbers[] = {"unit_cost_minor", "total_cost_minor", "lead_days", "moq"};
  // 1.0 is refused like 12.5, since it is a floating-point number in JSON. The largest uint64_t is
  // an integer but does not fit an int64_t, and gets the same refusal instead of wrapping to a
  // negative number.
  const Json not_whole[] = {12.5,
                            1.0,
                            "1500",
                            true,
                            Json::array({1}),
                            Json{{"v", 1}},
                            Json(std::numeric_limits<uint64_t>::max())};
  // Four members with seven values each, 28 requests; the trace names the pair, because the
  // expected message names only the member.
  for (const char* member : whole_numbers) {
    for (const Json& value : not_whole) {
      SCOPED_TRACE(std::string(member) + " " + value.dump());
      // The note is valid, so only the member under test can cause the refusal.
      EXPECT_EQ(outcome(ws.quote(r, Json{{member, value}, {"note", "x"}})),
                std::string("400 validation: non-integer field: ") + member);
    }
  }
  const char* const texts[] = {"valid_until", "note", "currency"};
  // A text member takes no number, boolean, array or object; nothing is converted to text.
  const Json not_text[] = {12, 12.5, false, Json::array({"FOB"}), Json{{"text", "FOB"}}};
  for (const char* member : texts) {
    for (const Json& value : not_text) {
      SCOPED_TRACE(std::string(member) + " " + value.dump());
      // lead_days is valid here, so the refusal has to name the text member.
      EXPECT_EQ(outcome(ws.quote(r, Json{{member, value}, {"lead_days", 3}})),
                std::string("400 validation: field '") + member + "' must be a string");
    }
  }
  // The body is read before the recipient is looked up.
  EXPECT_EQ(outcome(ws.quote(99, Json{{"lead_days", 1.5}})).substr(0, 3), "400");
  // With a body that reads well, the same unknown id gets as far as the lookup and gives 404.
  EXPECT_EQ(outcome(ws.quote(99, Json::object())), "404 not_found: RFQ recipient not found: id 99");
  // Besides showing that no refusal stored a row, this is what lets the second quote below have id
  // 2.
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_quotes"), 0);

  // A blank date and a blank currency count as not given: the date is stored as null and the
  // currency is taken from the packet.
  auto first = ws.quote(r, Json{{"valid_until", " "}, {"currency", ""}});
  ASSERT_EQ(first.status, 200) << first.body.dump();
  // A unit cost of 0 is accepted; only numbers below zero are refused.
  auto second = ws.quote(r, Json{{"unit_cost_minor", 0},
                                 {"total_cost_minor", 48000},
                                 {"lead_days", 30},
                                 {"valid_until", "2027-03-31"},
                                 {"note", "FOB"},
                                 {"currency", "USD"},
                                 {"moq", 300},
                                 {"actor_id", 1}});
  ASSERT_EQ(second.status, 200);
  const Json& quotes = second.body["recipients"][0]["quotes"];
  ASSERT_EQ(quotes.size(), 2u);
  EXPECT_EQ(quotes[0]["currency"], "BDT");  // the packet's
  // A quote may come without any price; null keeps that apart from the price of 0 in the second
  // one.
  EXPECT_EQ(quotes[0]["unit_cost_minor"], nullptr);
  EXPECT_EQ(quotes[0]["valid_until"], nullptr);
  EXPECT_EQ(quotes[0]["currency_mismatch"], false);
  EXPECT_EQ(quotes[1]["moq"], 300);
  EXPECT_EQ(quotes[1]["currency"], "USD");
  // The quote is in USD and the packet in BDT. The mismatch is flagged in the view, not refused
  // when recording.
  EXPECT_EQ(quotes[1]["currency_mismatch"], true);
  // A quote does not count as an answer: the recipient stays in draft, and the event carries that
  // status.
  EXPECT_EQ(second.body["recipients"][0]["status"], "draft");
  EXPECT_EQ(second.body["events"].back()["event_type"], "quote_recorded");
  EXPECT_EQ(second.body["events"].back()["status"], "draft");
  // The event repeats the numbers and the currency but neither the note nor valid_until.
  EXPECT_EQ(second.body["events"].back()["detail"],
            Json::parse(R"({"currency":"USD","lead_days":30,"moq":300,"quote_id":2,)"
                        R"("total_cost_minor":48000,"unit_cost_minor":0,"vendor_name":"Alpha"})"));
}

// Quote, status and recipient requests that would otherwise succeed must all leave the tables as
// they were.
TEST(RfqRecipients, NothingIsWrittenWhenThePackContentIsDamaged) {
  Packet ws;
  int64_t r = ws.recipient(ws.packet, ws.vendor("Alpha"));
  // Counted beforehand because composing the packet may have left events of its own.
  int64_t events = ws.count("SELECT count(*) FROM rfq_dispatch_events");
  // The content is replaced while the stored hash stays, so the check of one against the other
  // fails.
  ws.db().execute("UPDATE tech_pack_versions SET snapshot_json = '{}' WHERE id = ?1", ws.v);
  const std::string damaged =
      "400 validation: validation error: the frozen version's saved content does not match its "
      "fingerprint — it may have been damaged. Freeze a new version before composing an RFQ "
      "packet.";
  // Sent twice, to show that a failed attempt leaves nothing behind that changes the answer to the
  // next.
  EXPECT_EQ(outcome(ws.quote(r, Json{{"unit_cost_minor", 5}})), damaged);
  EXPECT_EQ(outcome(ws.quote(r, Json{{"unit_cost_minor", 5}})), damaged);
  // "declined" needs no send before it, so the damaged content is the only thing that can stop it.
  EXPECT_EQ(outcome(ws.status(r, Json{{"status", "declined"}})), damaged);
  // Unlike the stop at a blacklisted vendor, which keeps the vendors before it, this refusal comes
  // before a first row is written.
  EXPECT_EQ(outcome(ws.add(Json{ws.vendor("Beta")})), damaged);
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_quotes"), 0);
  // The one recipient is Alpha, added before the damage; Beta is not there.
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_recipients"), 1);
  EXPECT_EQ(ws.text("SELECT status FROM rfq_recipients"), "draft");
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_dispatch_events"), events);
}

}  // namespace
}  // namespace loomaris
