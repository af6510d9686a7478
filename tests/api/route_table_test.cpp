// The route table as data: every row sits in its area, and no request can
// reach two rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "api/router.hpp"

namespace loomaris {
namespace {

std::vector<std::string_view> pieces(std::string_view pattern) {
  return api::split_path_segments(pattern);
}

// Two rows would both match some request: same method, same segment count,
// and at every position a variable segment or the same fixed one.
bool overlap(const RouteRow& a, const RouteRow& b) {
  if (a.method != b.method) return false;
  auto pa = pieces(a.pattern);
  auto pb = pieces(b.pattern);
  if (pa.size() != pb.size()) return false;
  for (size_t i = 0; i < pa.size(); ++i) {
    if (pa[i] != "{}" && pb[i] != "{}" && pa[i] != pb[i]) return false;
  }
  return true;
}

struct Located {
  const RouteArea* area;
  const RouteRow* row;
};

std::vector<Located> all_rows() {
  std::vector<Located> rows;
  for (const RouteArea& area : api::route_areas()) {
    for (const RouteRow& row : area.rows) rows.push_back({&area, &row});
  }
  return rows;
}

TEST(RouteTable, NoRequestMatchesTwoRows) {
  auto rows = all_rows();
  ASSERT_GT(rows.size(), 40u);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j) {
      EXPECT_FALSE(overlap(*rows[i].row, *rows[j].row))
          << rows[i].row->method << " " << rows[i].row->pattern << " and " << rows[j].row->method
          << " " << rows[j].row->pattern;
    }
  }
}

TEST(RouteTable, EveryRowSitsInItsAreaWithAWellFormedPattern) {
  std::set<std::string_view> prefixes;
  for (const RouteArea& area : api::route_areas()) {
    EXPECT_TRUE(prefixes.insert(area.prefix).second) << "area listed twice: " << area.prefix;
  }
  const std::set<std::string_view> methods = {"DELETE", "GET", "POST", "PUT"};
  for (const auto& [area, row] : all_rows()) {
    std::string where = std::string(row->method) + " " + std::string(row->pattern);
    EXPECT_TRUE(methods.count(row->method)) << where;
    EXPECT_NE(row->handler == nullptr, row->shared_handler == nullptr)
        << "exactly one handler: " << where;
    auto parts = pieces(row->pattern);
    ASSERT_FALSE(parts.empty()) << where;
    EXPECT_EQ(parts[0], area->prefix) << where;
    // The pattern is its segments joined by single slashes, nothing dropped.
    std::string joined;
    for (auto part : parts) joined += (joined.empty() ? "" : "/") + std::string(part);
    EXPECT_EQ(joined, row->pattern) << where;
  }
}

// Areas that answer rows under one prefix (the style's pack rows and cost rows
// under "styles", say) must agree on its sign-in rule, and the merged table
// holds each declared row once, under its prefix.
TEST(RouteTable, AreasSharingAPrefixAgreeOnItsSignInRuleAndMergeWhole) {
  std::map<std::string_view, SignInRule> rule_of;
  std::map<std::string_view, size_t> declared_rows;
  size_t shared_prefixes = 0;
  for (const RouteArea& area : api::declared_route_areas()) {
    auto [at, first] = rule_of.emplace(area.prefix, area.sign_in);
    if (!first) ++shared_prefixes;
    EXPECT_EQ(at->second, area.sign_in) << "two sign-in rules for " << area.prefix;
    declared_rows[area.prefix] += area.rows.size();
  }
  EXPECT_GT(shared_prefixes, 0u);
  ASSERT_EQ(api::route_areas().size(), rule_of.size());
  for (const RouteArea& merged : api::route_areas()) {
    EXPECT_EQ(merged.sign_in, rule_of.at(merged.prefix)) << merged.prefix;
    EXPECT_EQ(merged.rows.size(), declared_rows.at(merged.prefix)) << merged.prefix;
  }
  // Rows answered by an area other than the one the prefix is named for are
  // found through the merged table.
  using V = std::vector<std::string_view>;
  const RouteArea* styles = api::find_route_area(V{"styles", "1", "tech-pack"});
  ASSERT_NE(styles, nullptr);
  bool found = false;
  for (const RouteRow& row : styles->rows) found |= row.pattern == "styles/{}/cost-summary";
  EXPECT_TRUE(found);
}

TEST(RouteTable, PatternsMatchOnCountAndFixedSegments) {
  struct Case {
    const char* pattern;
    std::vector<std::string_view> rest;
    bool matches;
  } cases[] = {
      {"users", {"users"}, true},
      {"users", {"users", "1"}, false},
      {"users/{}", {"users", "me"}, true},
      {"users/{}", {"users"}, false},
      {"users/me/can", {"users", "me", "can"}, true},
      {"users/me/can", {"users", "me", "Can"}, false},
      {"users/{}/disable", {"users", "7", "enable"}, false},
      {"studio/board/{}", {"studio", "board", "x"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(api::pattern_matches(c.pattern, c.rest), c.matches) << c.pattern;
  }
}

TEST(RouteTable, TheGateRuleComesFromTheArea) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(api::sign_in_rule_for(V{"session", "login"}), SignInRule::SignInRequests);
  EXPECT_EQ(api::sign_in_rule_for(V{"session", "nothing"}), SignInRule::SignInRequests);
  EXPECT_EQ(api::sign_in_rule_for(V{"models", "download"}), SignInRule::NoActorNeeded);
  EXPECT_EQ(api::sign_in_rule_for(V{"bridge", "poll"}), SignInRule::NoActorNeeded);
  EXPECT_EQ(api::sign_in_rule_for(V{"seasons"}), SignInRule::ActorRequired);
  EXPECT_EQ(api::sign_in_rule_for(V{"nothing"}), SignInRule::ActorRequired);
  EXPECT_EQ(api::sign_in_rule_for(V{}), SignInRule::ActorRequired);
}

}  // namespace
}  // namespace loomaris
