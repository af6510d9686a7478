// A pack straight from its template, of every garment class, is ready to
// freeze: nothing the system wrote blocks it, and it freezes as it stands.
#include <gtest/gtest.h>

#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::TestWorkspace;

TEST(UntouchedPack, EveryGarmentClassIsReadyToFreeze) {
  // Style names that pick each class, as a label would write them.
  const struct {
    const char* style_name;
    const char* garment_class;
  } cases[] = {
      {"Basic T-shirt", "tshirt"}, {"Pique Polo", "polo"},         {"Oxford Shirt", "shirt"},
      {"Eid Panjabi", "panjabi"},  {"Summer Dress", "dress"},      {"A-line Skirt", "skirt"},
      {"Cargo Shorts", "shorts"},  {"Chino Trousers", "trousers"}, {"Fleece Hoodie", "hoodie"},
      {"Wool Blazer", "blazer"},
  };
  TestWorkspace ws;
  ws.core().db.exec("INSERT INTO seasons (id, name) VALUES (1, 'Eid')");
  int64_t style_id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style_name);
    ++style_id;
    auto st = ws.core().db.prepare(
        "INSERT INTO styles (id, season_id, code, name) VALUES (?1, 1, ?2, ?3)");
    st.bind_all(style_id, "S-" + std::to_string(style_id), std::string(c.style_name));
    st.run();
    ApiReply made = ws.call("POST", "/api/v1/styles/" + std::to_string(style_id) + "/tech-pack",
                            Json::object());
    ASSERT_EQ(made.status, 201);
    const std::string pack = "/api/v1/tech-packs/" + std::to_string(made.body["id"].get<int64_t>());
    ApiReply view = ws.call("GET", pack);
    ASSERT_EQ(view.status, 200);
    EXPECT_EQ(view.body["garment_class"], c.garment_class);
    EXPECT_FALSE(view.body["callouts"].empty());
    EXPECT_EQ(view.body["validation"]["blockers"], Json::array()) << view.body["validation"].dump();
    EXPECT_EQ(view.body["validation"]["ready"], true);
    ApiReply frozen = ws.call("POST", pack + "/versions", Json::object());
    EXPECT_LT(frozen.status, 300) << frozen.body.dump();
  }
}

}  // namespace
}  // namespace loomaris
