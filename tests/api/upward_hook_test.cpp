// The upward hooks: one nobody wired is a fault of the program, never an
// answer that leaves the upper area's part out; once the route table exists,
// every hook an area below declares answers.
#include <gtest/gtest.h>

#include <functional>

#include "api/router.hpp"
#include "base/upward_hook.hpp"
#include "lab/bom_line_links.hpp"
#include "production/service_link.hpp"
#include "rfq/dispatch_state.hpp"
#include "seasons/archived_packs.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

TEST(UpwardHook, UnwiredIsAnInternalFault) {
  UpwardHook<int(int)> hook{"the answer"};
  try {
    hook(1);
    FAIL() << "an unwired hook answered";
  } catch (const CoreError& error) {
    EXPECT_EQ(error.kind(), CoreErrorKind::Internal);
    EXPECT_NE(std::string(error.what()).find("the answer is not wired"), std::string::npos)
        << error.what();
  }
  hook.wire([](int x) { return x + 1; });
  EXPECT_EQ(hook(1), 2);
}

TEST(UpwardHook, EveryHookIsWiredWithTheRouteTable) {
  testing::TestWorkspace ws;
  api::route_areas();
  db::Connection& db = ws.core().db;
  const std::function<void()> asks[] = {
      [&] {
        rfq::RecipientDispatch none = rfq::recipient_dispatch(db, 999);
        EXPECT_FALSE(none.outbox || none.sync);
      },
      [&] { EXPECT_FALSE(rfq::packet_dispatch_under_way(db, 999)); },
      [&] { EXPECT_FALSE(production::recipient_has_service_job(db, 999)); },
      [&] { EXPECT_TRUE(seasons::packs_of_style(db, 999).empty()); },
      [&] { lab::release_cost_lines_of_bom_line(db, 999); },
  };
  for (const auto& ask : asks) EXPECT_NO_THROW(ask());
}

}  // namespace
}  // namespace loomaris
