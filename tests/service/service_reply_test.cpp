// A failed call of the maker's service as a request's reply, and the
// connection a request takes from the core.
#include <gtest/gtest.h>

#include "base/api_reply.hpp"
#include "service/service_reply.hpp"
#include "support/scripted_transport.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::service {
namespace {

// A failure to reach the service and an answer that cannot be read get fixed codes, with 503 and
// 502, while an error the service reported itself keeps its own status and code: 409 "job_closed"
// leaves as 409 "job_closed". The message is carried over unchanged in all three kinds.
TEST(ServiceErrorReply, EachKindAnswersInItsOwnTerms) {
  struct Case {
    ServiceError error;
    uint16_t status;
    const char* code;
    const char* message;
  } cases[] = {
      {ServiceError::unreachable("timed out"), 503, "licence_service_unreachable", "timed out"},
      {ServiceError::api(409, "job_closed", "the job is closed"), 409, "job_closed",
       "the job is closed"},
      {ServiceError::api(500, "unknown_error", "licence service error"), 500, "unknown_error",
       "licence service error"},
      {ServiceError::protocol("unparseable success body: x"), 502, "licence_service_protocol",
       "unparseable success body: x"},
  };
  for (const Case& c : cases) {
    ApiReply reply = error_to_reply(service_failure(c.error));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body["error"]["code"], c.code);
    EXPECT_EQ(reply.body["error"]["message"], c.message);
  }
}

TEST(ServiceConnection, OnlyWithATransport) {
  loomaris::testing::TestWorkspace ws;
  // Cleared by hand, so the empty result rests on the missing transport and not on how the
  // workspace was set up.
  ws.core().service = nullptr;
  EXPECT_FALSE(service_connection(ws.core()));
  ws.core().service = std::make_shared<loomaris::testing::ScriptedTransport>();
  std::optional<ServiceConnection> link = service_connection(ws.core());
  // Stops the test here when there is no link, since the lines below dereference it.
  ASSERT_TRUE(link);
  EXPECT_EQ(link->context.base_url, default_service_base_url());
  // Missing credentials do not prevent a connection; both are optional and stay unset.
  EXPECT_FALSE(link->credentials.token || link->credentials.licence_key);
}

}  // namespace
}  // namespace loomaris::service
