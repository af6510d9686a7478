// Two programs on one workspace run the outbox: a row is claimed by the
// program that sends it, so the vendor gets one job for the recipient even
// from a service that checks for the client reference and then inserts, and
// the outbox row, the recipient and its sync row all name that job. A claim
// holds while its program runs and expires when it ends.
#include <gtest/gtest.h>

#include "api/open_workspace.hpp"
#include "dispatch_fixture.hpp"
#include "frame/program_hold.hpp"
#include "support/racing_drivers.hpp"

namespace loomaris {
namespace {

using testing::counts_of;
using testing::DispatchWorkspace;
using testing::licence_standin;

// The recipient's dispatch queued by a program without a service connection,
// so nothing has been sent yet.
void queue_without_sending(DispatchWorkspace& ws) {
  ws.core().service = nullptr;
  ASSERT_EQ(ws.send().status, 200);
  ASSERT_EQ(ws.outbox(), "queued|0|-|-");
}

TEST(OutboxClaims, TwoProgramsRunningTheOutboxMakeOneServiceJob) {
  DispatchWorkspace ws;
  queue_without_sending(ws);
  // Each creation looks for the client reference, then waits before it
  // inserts: a second creation in that time would make a second job.
  const Json racy = {{"check_then_insert_ms", 400}};
  licence_standin().script("create", Json::array({racy, racy}));

  const Json sync = {{"method", "POST"}, {"path", "/api/v1/dispatch/sync"}};
  const testing::RaceReplies replies =
      testing::race_drivers(ws.dir(), {sync}, {sync}, {"--service", licence_standin().base()});
  ASSERT_EQ(replies.first[0]["status"], 200) << replies.first[0].dump();
  ASSERT_EQ(replies.second[0]["status"], 200) << replies.second[0].dump();
  EXPECT_EQ(replies.first[0]["body"]["dispatch"]["confirmed"].get<int>() +
                replies.second[0]["body"]["dispatch"]["confirmed"].get<int>(),
            1);

  const std::vector<Json> jobs = licence_standin().jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0]["id"], 101);
  EXPECT_EQ(licence_standin().requests_to("/api/licence/jobs/101/pack-file").size(), 1u);
  EXPECT_EQ(ws.outbox(), "confirmed|0|-|101");
  EXPECT_EQ(ws.text("SELECT status || '|' || external_job_id FROM rfq_recipients"), "sent|101");
  EXPECT_EQ(ws.text("SELECT service_job_id FROM job_sync_state"), "101");
  EXPECT_EQ(ws.count("SELECT count(*) FROM dispatch_outbox WHERE claimed_by IS NOT NULL"), 0);
  EXPECT_EQ(ws.events("dispatch_confirmed"), 1);
}

TEST(OutboxClaims, AClaimHoldsWhileItsProgramRunsAndExpiresWhenItEnds) {
  DispatchWorkspace ws;
  queue_without_sending(ws);
  ws.core().service = licence_standin().transport();

  // Another program on the workspace is sending the row: this one leaves it.
  std::optional<CoreState> other(api::open_workspace(ws.dir()));
  ws.db().execute("UPDATE dispatch_outbox SET claimed_by = ?1", other->program->name());
  EXPECT_EQ(counts_of(ws.sync().body["dispatch"]), "0 0 0 1 0 0");
  EXPECT_EQ(licence_standin().requests_to("/api/licence/jobs").size(), 1u)
      << "only the sync pass's list";
  EXPECT_EQ(ws.outbox(), "queued|0|-|-");

  // That program ends without letting go (as a kill -9 does): its claim has
  // expired, and the next run sends the row and lets go of its own claim.
  other.reset();
  EXPECT_EQ(counts_of(ws.sync().body["dispatch"]), "1 1 0 0 0 0");
  EXPECT_EQ(ws.outbox(), "confirmed|0|-|101");
  EXPECT_EQ(ws.count("SELECT count(*) FROM dispatch_outbox WHERE claimed_by IS NOT NULL"), 0);

  // The claim of a name no program ever held (a program long gone) is no claim either.
  DispatchWorkspace again;
  queue_without_sending(again);
  again.core().service = licence_standin().transport();
  again.db().execute("UPDATE dispatch_outbox SET claimed_by = '4242-0123456789abcdef'");
  EXPECT_EQ(counts_of(again.sync().body["dispatch"]), "1 1 0 0 0 0");
}

}  // namespace
}  // namespace loomaris
