// The background tick's dispatch sync: the route the tick posts runs the
// outbox sender, so a dispatch queued while the service was away goes out.
#include <gtest/gtest.h>

#include "dispatch/dispatch_fixture.hpp"
#include "sidecar/core_requests.hpp"

namespace loomaris {
namespace {

TEST(DispatchTick, TheTicksSyncDeliversAQueuedDispatch) {
  testing::DispatchWorkspace ws;
  ws.core().service = nullptr;
  ASSERT_EQ(ws.send().status, 200);
  EXPECT_EQ(ws.outbox(), "queued|0|-|-");
  ws.core().service = testing::licence_standin().transport();
  sidecar::LaterRoutes routes = sidecar::later_routes();
  ASSERT_TRUE(routes.dispatch_sync);
  routes.dispatch_sync(ws.shared());
  EXPECT_EQ(ws.outbox(), "confirmed|0|-|101");
  EXPECT_EQ(ws.recipient_state(), "sent|-");
}

}  // namespace
}  // namespace loomaris
