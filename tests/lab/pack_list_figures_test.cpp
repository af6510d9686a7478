// The pack list's readiness figures are kept between lists: after each kind
// of change they depend on, the next list shows the figures of the readiness
// check run afresh (GET …/validate), and lists in between answer the same
// bytes.
#include <gtest/gtest.h>

#include <functional>

#include "json/reply_body.hpp"
#include "json/strict_reader.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

struct Figures {
  size_t blockers = 0;
  size_t warnings = 0;
  bool operator==(const Figures&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Figures& f) {
  return out << f.blockers << " blocker(s), " << f.warnings << " warning(s)";
}

class ListFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& db = ws.core().db;
    pack = testing::insert_pack(db);
    testing::fill_version(db, pack, lab::create_first_working_version(db, pack));
    // A second pack, listed beside it and left alone.
    other = testing::insert_pack(db);
    testing::fill_version(db, other, lab::create_first_working_version(db, other));
  }

  Figures listed(int64_t id) {
    ApiReply reply = ws.call("GET", "/api/v1/tech-packs");
    EXPECT_EQ(reply.status, 200);
    for (const auto& row : reply.body["tech_packs"]) {
      if (row["id"] == id) return {row["blockers"], row["warnings"]};
    }
    ADD_FAILURE() << "pack " << id << " is not listed";
    return {};
  }
  Figures checked(int64_t id) {
    ApiReply reply = ws.call("GET", "/api/v1/tech-packs/" + std::to_string(id) + "/validate");
    EXPECT_EQ(reply.status, 200);
    const Json& v = reply.body["validation"];
    return {v["blockers"].size(), v["warnings"].size()};
  }
  void put(const std::string& path, const std::string& body) {
    ApiReply reply = ws.call("PUT", "/api/v1/tech-packs/" + std::to_string(pack) + path,
                             json::parse_strict(body));
    ASSERT_EQ(reply.status, 200) << testing::error_message(reply);
  }

  testing::TestWorkspace ws;
  int64_t pack = 0;
  int64_t other = 0;
};

TEST_F(ListFigures, EachChangeTheyDependOnShowsInTheNextList) {
  auto& db = ws.core().db;
  const std::string sizes_and_one_more = R"({"size_set":["XS","S","M","5XL"]})";
  const struct {
    const char* name;
    std::function<void()> change;
    Figures expected;
  } steps[] = {
      {"the filled pack", [] {}, {0, 0}},
      // Two findings of the colourway that has neither standard nor lab dip.
      {"a section saved",
       [&] { put("/colourways", R"({"colourways":[{"name":"Plain"}]})"); },
       {0, 2}},
      // The header edit seals nothing new: each POM now misses a size.
      {"the pack's size set edited", [&] { put("", sizes_and_one_more); }, {2, 2}},
      {"the version's chart copied",
       [&] {
         db.exec(
             "INSERT INTO size_charts (id, name, sizes_json, poms_json, version) VALUES (5, "
             "'Mens', '[]', '[]', 3); UPDATE tech_pack_versions SET chart_id = 5, chart_version "
             "= 3 WHERE id = (SELECT current_version_id FROM tech_packs WHERE id = 1)");
       },
       {2, 2}},
      {"the chart moved on", [&] { db.exec("UPDATE size_charts SET version = 4"); }, {2, 3}},
      {"the chart archived", [&] { db.exec("UPDATE size_charts SET archived = 1"); }, {2, 2}},
      {"the section emptied again", [&] { put("/colourways", R"({"colourways":[]})"); }, {2, 1}},
  };
  ASSERT_EQ(pack, 1);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    EXPECT_EQ(listed(pack), s.expected);
    EXPECT_EQ(checked(pack), s.expected);
    EXPECT_EQ(listed(other), (Figures{0, 0}));
  }
}

TEST_F(ListFigures, ListsInBetweenAnswerTheSameBytes) {
  const std::string first = json::body_text(ws.call("GET", "/api/v1/tech-packs"));
  EXPECT_EQ(json::body_text(ws.call("GET", "/api/v1/tech-packs")), first);
  EXPECT_EQ(json::body_text(ws.call("GET", "/api/v1/tech-packs?season=1&q=st")), first);
}

}  // namespace
}  // namespace loomaris
