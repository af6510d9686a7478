// A dispatched recipient's message thread on the maker's service: the view
// brings the job home and notes the newest vendor message once, the post
// sends the label's message, and the refusals before any service call.
#include <gtest/gtest.h>

#include <chrono>

#include "dispatch_fixture.hpp"
#include "support/shell_write_lock.hpp"

namespace loomaris {
namespace {

using testing::DispatchWorkspace;
using testing::error_code;
using testing::error_message;
using testing::licence_standin;

class Thread : public ::testing::Test {
 protected:
  DispatchWorkspace ws;
  // A fatal failure here makes gtest skip the test body, so no test runs against a recipient
  // without a job.
  void SetUp() override { ASSERT_EQ(ws.send().body["dispatch"]["confirmed"], 1); }
  ApiReply view(int64_t packet = 1, int64_t recipient = 1) {
    return ws.call("GET", "/api/v1/rfq-packets/" + std::to_string(packet) + "/recipients/" +
                              std::to_string(recipient) + "/thread");
  }
  ApiReply post(const Json& body) {
    return ws.call("POST", "/api/v1/rfq-packets/1/recipients/1/thread", body);
  }
  // The SQL null is turned into the text NULL, which keeps "no message noted yet" apart from any
  // id. The query has no WHERE, so it counts on a single sync row.
  std::string position() {
    return ws.text("SELECT COALESCE(CAST(last_message_id AS TEXT), 'NULL') FROM job_sync_state");
  }
};

TEST_F(Thread, ARoundTrip) {
  ApiReply empty = view();
  ASSERT_EQ(empty.status, 200) << empty.body.dump();
  EXPECT_EQ(empty.body["messages"], Json::array());
  EXPECT_EQ(empty.body["service_job_id"], "101");
  EXPECT_EQ(empty.body["job"]["id"], 101);
  EXPECT_TRUE(empty.body["job"]["quote"].is_null());
  // A view of an empty thread leaves the position null rather than setting it to 0.
  EXPECT_EQ(position(), "NULL");

  licence_standin().vendor_message(101, "Can you do 250 pieces?");
  licence_standin().move_job(101, {{"status", "Accepted"}});
  ApiReply first = view();
  ASSERT_EQ(first.body["messages"].size(), 1u);
  EXPECT_EQ(first.body["messages"][0], Json({{"id", 1},
                                             {"job_id", 101},
                                             {"sender", "vendor"},
                                             {"body", "Can you do 250 pieces?"},
                                             {"created_at", "2026-02-01 09:00:00"}}));
  EXPECT_EQ(ws.events("message_synced"), 1);
  EXPECT_EQ(position(), "1");
  // The job came home with the thread.
  EXPECT_EQ(ws.recipient_state(), "accepted|-");

  // The outer blanks are deliberate: the text must reach the service untrimmed, though a body of
  // blanks alone is refused.
  ApiReply posted = post({{"body", "  Yes, 250 is fine.  "}, {"actor_id", 3}});
  ASSERT_EQ(posted.status, 201) << posted.body.dump();
  EXPECT_EQ(posted.body["message"]["sender"], "label");
  EXPECT_EQ(posted.body["message"]["body"], "  Yes, 250 is fine.  ");
  auto sent = licence_standin().requests_to("/api/licence/jobs/101/messages");
  ASSERT_EQ(sent.size(), 1u);
  // The whole object is compared, so this also proves that actor_id stays here and is not
  // forwarded.
  EXPECT_EQ(sent[0]["body"], Json({{"body", "  Yes, 250 is fine.  "}}));
  EXPECT_EQ(position(), "1");  // a post writes nothing here

  // The label's own message moves the position without an event.
  ApiReply second = view();
  EXPECT_EQ(second.body["messages"].size(), 2u);
  EXPECT_EQ(ws.events("message_synced"), 1);
  EXPECT_EQ(position(), "2");
  // With nothing new since position 2, a repeated view must not record the vendor's message 1
  // again.
  view();
  EXPECT_EQ(ws.events("message_synced"), 1);
}

// Another program holds the write lock (the sqlite3 shell): the view answers
// at once with the thread and leaves the mirror (the position, the event, the
// job's state) to the next view, which keeps it once the lock is let go.
TEST_F(Thread, AViewWhileAnotherProgramWritesAnswersAndTheNextMirrors) {
  licence_standin().vendor_message(101, "Can you do 250 pieces?");
  licence_standin().move_job(101, {{"status", "Accepted"}});
  const std::string before = ws.recipient_state();
  // Declared outside the block so that its body can still be compared once the lock is gone.
  ApiReply locked;
  {
    testing::ShellWriteLock shell(ws.dir() / "loomaris.db");
    const auto start = std::chrono::steady_clock::now();
    locked = view();
    // A view that waited for the lock instead of giving up on the write would overrun this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_EQ(locked.status, 200) << locked.body.dump();
    EXPECT_EQ(locked.body["messages"].size(), 1u);
    EXPECT_EQ(position(), "NULL");
    EXPECT_EQ(ws.events("message_synced"), 0);
    EXPECT_EQ(ws.recipient_state(), before);
  }
  ApiReply free = view();
  // Equal bodies show that the reply does not depend on whether the mirror could be written.
  EXPECT_EQ(free.body, locked.body);
  EXPECT_EQ(position(), "1");
  EXPECT_EQ(ws.events("message_synced"), 1);
  EXPECT_EQ(ws.recipient_state(), "accepted|-");
}

TEST_F(Thread, RefusalsComeBeforeAnyServiceCall) {
  // Recipient 1 exists, but under packet 1; asking for it through this second packet must give
  // 404, so both ids have to match.
  int64_t other_packet = ws.packet(1, "PJ-01-RFQ-2");
  int64_t queued = ws.recipient(ws.packet_id, ws.vendor(" Padma", "service", 12), "queued");
  // Clears what the dispatch in SetUp logged. It has to come before the table, whose initialisers
  // already make the calls; the loop below only checks the stored replies.
  licence_standin().reset();
  struct Case {
    ApiReply reply;
    uint16_t status;
    const char* code;
    std::string message;
  } cases[] = {
      {view(other_packet, 1), 404, "not_found", "RFQ recipient not found: id 1"},
      {view(1, queued), 404, "not_dispatched",
       "This recipient has not been dispatched to the licence service, so there is no service "
       "thread yet."},
      {ws.call("GET", "/api/v1/rfq-packets/1/recipients/x/thread"), 400, "validation",
       "invalid id: x"},
      {post({{"body", "   "}}), 400, "validation", "missing or empty field: body"},
      {post({{"body", "hi"}, {"actor_id", 4}}), 403, "forbidden", ""},
      {ws.call("POST", "/api/v1/rfq-packets/1/recipients/1/thread", Json::array()), 400,
       "validation", "request body must be a JSON object"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.reply.status, c.status) << c.reply.body.dump();
    EXPECT_EQ(error_code(c.reply), c.code);
    // An empty message in the table means that only the status and code are checked, as for the
    // 403.
    if (!c.message.empty()) {
      EXPECT_EQ(error_message(c.reply), c.message);
    }
  }
  EXPECT_TRUE(licence_standin().requests().empty());

  // Done last because the workspace stays without a service from here on.
  ws.core().service = nullptr;
  for (const ApiReply& reply : {view(), post({{"body", "hi"}})}) {
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(error_code(reply), "service_unconfigured");
    EXPECT_EQ(error_message(reply), "This build has no licence-service connection.");
  }
}

TEST_F(Thread, TheServicesFailuresAndAnEncodedJobId) {
  // The two scripted replies are used up in order, one per view: a 200 whose body lacks the job,
  // then a 410.
  licence_standin().script(
      "thread",
      Json::array({{{"status", 200}, {"json", {{"messages", Json::array()}}}},
                   {{"status", 410}, {"json", {{"error", "job_closed"}, {"message", "closed"}}}}}));
  ApiReply unreadable = view();
  // A success status with an unusable body becomes 502, while the 410 below keeps the service's
  // own status and code.
  EXPECT_EQ(unreadable.status, 502);
  EXPECT_EQ(error_message(unreadable), "unparseable success body: missing field `job`");
  ApiReply closed = view();
  EXPECT_EQ(closed.status, 410);
  EXPECT_EQ(error_code(closed), "job_closed");
  // A redirect is refused, and no address with its query reaches the message.
  licence_standin().script(
      "thread", Json::array({{{"redirect",
                               licence_standin().base() + "/api/licence/jobs/101?token=secret"}}}));
  ApiReply redirected = view();
  EXPECT_EQ(redirected.status, 503);
  EXPECT_EQ(error_code(redirected), "licence_service_unreachable");
  EXPECT_EQ(error_message(redirected).find("secret"), std::string::npos);
  // Looks for the question mark as well, so a query would be caught even if its token were cut
  // out.
  EXPECT_EQ(error_message(redirected).find("?"), std::string::npos);

  // A stored job id that is no plain number stays one path segment.
  ws.db().execute("UPDATE rfq_recipients SET external_job_id = '101/../x?y'");
  ApiReply odd = view();
  EXPECT_EQ(odd.status, 404);
  EXPECT_EQ(error_code(odd), "job_not_found");
  auto log = licence_standin().requests();
  // Unencoded, the id would climb out of its segment with ".." and turn "y" into a query. With "/"
  // sent as %2F and "?" as %3F it remains one segment, and the query checked next is empty.
  EXPECT_EQ(log.back()["path"], "/api/licence/jobs/101%2F..%2Fx%3Fy");
  EXPECT_EQ(log.back()["query"], "");
}

}  // namespace
}  // namespace loomaris
