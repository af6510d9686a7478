// One service job brought home to its recipient: the status table, a word
// applied once, the error and first-response rules, the quote mirrored once
// with its currency and its composed note, and a quote beyond the money bound
// kept out.
#include <gtest/gtest.h>

#include <limits>

#include "dispatch/job_sync.hpp"
#include "dispatch_fixture.hpp"
#include "json/stored_json.hpp"

namespace loomaris {
namespace {

using dispatch::JobSyncInput;
using dispatch::sync_service_job;
using testing::DispatchWorkspace;

JobSyncInput input(const std::string& status,
                   std::optional<service::ServiceQuote> quote = std::nullopt) {
  return JobSyncInput{"101", status, std::move(quote)};
}

service::ServiceQuote quote(int64_t unit, std::optional<int64_t> moq = std::nullopt,
                            std::optional<std::string> note = std::nullopt) {
  service::ServiceQuote q;
  q.unit_cost_minor = unit;
  q.moq = moq;
  q.note = std::move(note);
  return q;
}

class JobSync : public ::testing::Test {
 protected:
  DispatchWorkspace ws;
  void SetUp() override { ws.db().execute("UPDATE rfq_recipients SET status = 'sent'"); }
  dispatch::JobSyncOutcome sync(const JobSyncInput& in) {
    return sync_service_job(ws.db(), ws.recipient_id, in);
  }
};

TEST_F(JobSync, EachServiceWordAndWhatItMeans) {
  struct Case {
    const char* word;
    const char* recipient;  // status|error after the sync
    bool changed;
    bool responded;
  } cases[] = {
      {"Sent", "sent|-", false, false},
      {"Requested", "sent|-", false, false},
      {"Accepted", "accepted|-", true, true},
      {"Declined", "declined|-", true, true},
      {"Completed", "completed|-", true, true},
      {"In progress", "in production|-", true, true},
      {"In production", "in production|-", true, true},
      {"Cancelled", "failed|cancelled on the service", true, false},
      {"accepted", "sent|-", false, false},
      {"In  production", "sent|-", false, false},
      {"Shipped", "sent|-", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    ws.db().exec(
        "UPDATE rfq_recipients SET status = 'sent', error = NULL, responded_at = NULL;"
        "DELETE FROM job_sync_state; DELETE FROM rfq_dispatch_events;");
    EXPECT_EQ(sync(input(c.word)).status_synced, c.changed);
    EXPECT_EQ(ws.recipient_state(), c.recipient);
    EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_recipients WHERE responded_at IS NOT NULL"),
              c.responded ? 1 : 0);
    EXPECT_EQ(ws.events("status_synced"), c.changed ? 1 : 0);
    EXPECT_EQ(ws.text("SELECT last_status FROM job_sync_state"), c.word);
  }
}

TEST_F(JobSync, AWordSeenIsNotAppliedAgain) {
  EXPECT_TRUE(sync(input("Accepted")).status_synced);
  std::string responded = ws.text("SELECT responded_at FROM rfq_recipients");
  // Set back by hand: the same word does not move it again.
  ws.db().execute("UPDATE rfq_recipients SET status = 'sent'");
  EXPECT_FALSE(sync(input("Accepted")).status_synced);
  EXPECT_EQ(ws.recipient_state(), "sent|-");
  // A new word does; the first response keeps its time.
  ws.db().execute("UPDATE rfq_recipients SET responded_at = '2027-01-01 00:00:00'");
  EXPECT_TRUE(sync(input("In production")).status_synced);
  EXPECT_EQ(ws.text("SELECT responded_at FROM rfq_recipients"), "2027-01-01 00:00:00");
  // Cancelled, then Sent again: the error comes and goes.
  EXPECT_TRUE(sync(input("Cancelled")).status_synced);
  EXPECT_EQ(ws.recipient_state(), "failed|cancelled on the service");
  EXPECT_TRUE(sync(input("Sent")).status_synced);
  EXPECT_EQ(ws.recipient_state(), "sent|-");
  EXPECT_EQ(ws.events("status_synced"), 4);
  EXPECT_EQ(ws.text("SELECT status FROM rfq_packets"), "sent");
}

TEST_F(JobSync, AQuoteIsMirroredOnceWithItsCurrency) {
  service::ServiceQuote usd = quote(4500, 300, "  FOB  ");
  usd.currency = "USD";
  usd.quoted_at = "2027-01-09 08:00:00";
  EXPECT_TRUE(sync(input("Sent", usd)).quote_synced);
  EXPECT_FALSE(sync(input("Sent", usd)).quote_synced);
  EXPECT_EQ(ws.text("SELECT note || '|' || currency || '|' || total_cost_minor FROM rfq_quotes"),
            "[service job 101] MOQ 300 —   FOB  |USD|540000");
  Json detail = json::parse_text(
      ws.text("SELECT detail FROM rfq_dispatch_events WHERE event_type = 'quote_synced'"));
  EXPECT_EQ(detail["currency"], "USD");
  EXPECT_EQ(detail["service_job_id"], "101");

  // A changed cost is a second quote; the first stays. A blank note is left out.
  EXPECT_TRUE(sync(input("Sent", quote(4700, std::nullopt, "   "))).quote_synced);
  EXPECT_EQ(ws.text("SELECT group_concat(note || '/' || COALESCE(currency, 'none'), ';') FROM "
                    "rfq_quotes"),
            "[service job 101] MOQ 300 —   FOB  /USD;[service job 101]/none");
  // Without a quote time the time kept is the earlier one.
  EXPECT_EQ(ws.text("SELECT quote_synced_at FROM job_sync_state"), "2027-01-09 08:00:00");
}

// A service quote whose unit cost, or that times the packet's 120 pieces,
// passes the money bound is not stored (it used to be, its total held at
// 2^63-1): the recipient's error says so, the quotes and the quote time kept
// stay as they were, and the status word is applied all the same. The job's
// next quote within the bound is stored and takes the error away.
TEST_F(JobSync, AQuoteBeyondTheMoneyBoundIsTheSyncsErrorNotAStoredQuote) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const std::string refused =
      "The licence service answered unexpectedly (service job 101 quotes beyond "
      "1000000000000000 minor units, a piece or for the packet's pieces) — the quote is not "
      "stored until the service sends one within that";
  const struct {
    const char* name;
    int64_t unit;
    bool packet_total;   // the packet counts 120 pieces, else none
    const char* stored;  // the total stored, "" when refused
  } cases[] = {
      {"a unit at the bound, no packet total", 1'000'000'000'000'000, false, "NULL"},
      {"a total at the bound", 8'333'333'333'333, true, "999999999999960"},
      {"a total past it", 8'333'333'333'334, true, ""},
      {"a unit past it, no packet total", 1'000'000'000'000'001, false, ""},
      {"a total beyond 64 bits", kMax / 2, true, ""},
      {"a negative total beyond 64 bits", -(kMax / 2), true, ""},
      {"a negative unit past it", -1'000'000'000'000'001, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ws.db().exec(
        "DELETE FROM rfq_quotes; DELETE FROM job_sync_state; DELETE FROM rfq_dispatch_events;"
        "UPDATE rfq_recipients SET status = 'sent', error = NULL;"
        "INSERT INTO job_sync_state (rfq_recipient_id, service_job_id, last_status, "
        "quote_synced_at) SELECT id, '101', 'Sent', '2027-01-01 00:00:00' FROM rfq_recipients;");
    ws.db().execute("UPDATE rfq_packets SET quantity_total = ?1",
                    c.packet_total ? std::optional<int64_t>(120) : std::nullopt);
    service::ServiceQuote q = quote(c.unit);
    q.quoted_at = "2027-02-02 00:00:00";
    const dispatch::JobSyncOutcome outcome = sync(input("Accepted", q));
    EXPECT_TRUE(outcome.status_synced);
    const bool taken = *c.stored != '\0';
    EXPECT_EQ(outcome.quote_synced, taken);
    EXPECT_EQ(ws.text("SELECT COALESCE(group_concat(COALESCE(total_cost_minor, 'NULL')), '') "
                      "FROM rfq_quotes"),
              c.stored);
    EXPECT_EQ(ws.events("quote_synced"), taken ? 1 : 0);
    EXPECT_EQ(ws.text("SELECT quote_synced_at FROM job_sync_state"),
              taken ? "2027-02-02 00:00:00" : "2027-01-01 00:00:00");
    EXPECT_EQ(ws.recipient_state(), taken ? "accepted|-" : "accepted|" + refused);
    if (taken) continue;
    // Seen again: refused again, the error as it was.
    EXPECT_FALSE(sync(input("Accepted", q)).quote_synced);
    EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_quotes"), 0);
    // The service corrects it: stored, and the error goes.
    EXPECT_TRUE(sync(input("Accepted", quote(10))).quote_synced);
    EXPECT_EQ(ws.recipient_state(), "accepted|-");
  }
  // A reason the service gave stays shown over a refused quote.
  ws.db().exec("DELETE FROM rfq_quotes; DELETE FROM job_sync_state;");
  EXPECT_FALSE(sync(input("Cancelled", quote(kMax / 2))).quote_synced);
  EXPECT_EQ(ws.recipient_state(), "failed|cancelled on the service");
}

TEST_F(JobSync, AMissingRecipientWritesNothing) {
  EXPECT_THROW(sync_service_job(ws.db(), 999, input("Accepted")), CoreError);
  EXPECT_EQ(ws.count("SELECT count(*) FROM job_sync_state"), 0);
}

}  // namespace
}  // namespace loomaris
