// The request driver (build/bin/loomaris-api) with the maker's service stood
// in for on the loopback: a packet goes out, and the vendor's quote and
// message come back through the sync and the thread.
#include <gtest/gtest.h>

#include "dispatch_fixture.hpp"
#include "json/strict_reader.hpp"

namespace loomaris {
namespace {

using testing::DispatchWorkspace;
using testing::licence_standin;

std::vector<Json> drive(const DispatchWorkspace& ws, const std::vector<Json>& requests) {
  std::string input;
  // A dump without indentation escapes line breaks inside strings, so each request stays on one
  // line.
  for (const Json& r : requests) input += r.dump() + "\n";
  int status = -1;
  std::vector<std::string> lines = testing::run_driver(
      ws.dir(), input, &status, "--service " + testing::shell_quote(licence_standin().base()));
  EXPECT_EQ(status, 0);
  std::vector<Json> replies;
  for (const std::string& line : lines) replies.push_back(json::parse_strict(line));
  EXPECT_EQ(replies.size(), requests.size());
  return replies;
}

TEST(DispatchDriver, APacketGoesOutAndAQuoteAndAMessageComeBack) {
  DispatchWorkspace ws;
  std::vector<Json> sent = drive(ws, {{{"method", "POST"},
                                       {"path", "/api/v1/rfq-packets/1/send"},
                                       {"body", {{"actor_id", 1}, {"recipient_ids", {1}}}}}});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["status"], 200) << sent[0].dump();
  EXPECT_EQ(sent[0]["body"]["dispatch"]["confirmed"], 1);
  EXPECT_EQ(licence_standin().requests_to("/api/licence/jobs/101/pack-file").size(), 1u);

  // Changes the job only after the first run has ended, so the second run can learn of it only by
  // asking the service.
  licence_standin().move_job(
      101, {{"status", "Accepted"}, {"quote", {{"unit_cost_minor", 38000}, {"currency", "BDT"}}}});
  licence_standin().vendor_message(101, "Quoted — sample in 10 days.");
  // The order matters: the sync stores the quote and status before the packet is read back.
  std::vector<Json> back =
      drive(ws, {{{"method", "POST"}, {"path", "/api/v1/dispatch/sync"}},
                 {{"method", "GET"}, {"path", "/api/v1/rfq-packets/1/recipients/1/thread"}},
                 {{"method", "GET"}, {"path", "/api/v1/rfq-packets/1"}}});
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0]["body"]["dispatch"]["quotes_synced"], 1);
  EXPECT_EQ(back[0]["body"]["dispatch"]["status_synced"], 1);
  EXPECT_EQ(back[1]["status"], 200);
  EXPECT_EQ(back[1]["body"]["messages"][0]["body"], "Quoted — sample in 10 days.");
  EXPECT_EQ(back[1]["body"]["job"]["quote"]["unit_cost_minor"], 38000);
  EXPECT_EQ(ws.text("SELECT status FROM rfq_recipients"), "accepted");
  // The total is derived from the packet's 120 pieces: 38000 × 120 = 4560000 minor units.
  EXPECT_EQ(ws.text("SELECT unit_cost_minor || ' ' || currency || ' ' || total_cost_minor FROM "
                    "rfq_quotes"),
            "38000 BDT 4560000");
  EXPECT_NE(back[2]["body"].dump().find("[service job 101]"), std::string::npos);
}

}  // namespace
}  // namespace loomaris
