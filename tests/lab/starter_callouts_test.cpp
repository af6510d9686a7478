// Starter callouts: the flat sketch's numbered callouts linked by keyword to
// the operations and BOM lines of the version, or to what the class's table
// says they describe; a callout with nothing to describe is left out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lab/starter/callouts.hpp"
#include "lab/starter_support.hpp"

namespace loomaris {
namespace {

using namespace lab::starter;
using testing::stored_starter_bom;
using testing::stored_starter_ops;

// The operation text and the BOM line code that a callout links, "" for none.
struct Link {
  std::string code;
  std::string view;
  std::string operation;
  std::string line;
};

std::vector<Link> links_of(const std::vector<lab::CalloutInput>& callouts,
                           const std::vector<lab::ConstructionOp>& ops,
                           const std::vector<lab::BomLine>& bom) {
  std::vector<Link> out;
  for (const auto& c : callouts) {
    Link l{c.callout_code, c.view, "", ""};
    for (const auto& op : ops) {
      if (c.construction_op_id == op.id) l.operation = op.operation;
    }
    EXPECT_LE(c.bom_line_ids.size(), 1u);
    for (const auto& line : bom) {
      if (!c.bom_line_ids.empty() && c.bom_line_ids[0] == line.id) l.line = line.line_code;
    }
    out.push_back(l);
  }
  return out;
}

void expect_links(const std::vector<Link>& got, const std::vector<Link>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("callout " + want[i].code);
    EXPECT_EQ(got[i].code, want[i].code);
    EXPECT_EQ(got[i].view, want[i].view);
    EXPECT_EQ(got[i].operation, want[i].operation);
    EXPECT_EQ(got[i].line, want[i].line);
  }
}

TEST(StarterCallouts, TshirtLinksByKeyword) {
  auto ops = stored_starter_ops("tshirt");
  auto bom = stored_starter_bom("tshirt");
  auto callouts = build_default_callouts("tshirt", ops, bom);
  expect_links(links_of(callouts, ops, bom),
               {
                   {"1", "front", "Attach neck rib / collar", "B2"},
                   {"2", "front", "Set sleeves", ""},
                   {"3", "front", "Hem sleeve + bottom", "B2"},
                   {"4", "front", "Close side seams", ""},  // its detail names the armhole
                   {"5", "front", "Join shoulder seams", ""},
                   {"6", "back", "Attach labels", "B4"},
                   {"7", "back", "Hem sleeve + bottom", "B2"},
               });
  const auto& first = callouts[0];
  EXPECT_EQ(first.x, 0.5);
  EXPECT_EQ(first.y, 0.28515625);
  EXPECT_FALSE(first.asset_id || first.note);
  for (size_t i = 0; i < callouts.size(); ++i) {
    EXPECT_EQ(callouts[i].sort_order, static_cast<int64_t>(i));
    EXPECT_FALSE(callouts[i].feature.empty());
  }
}

// Keywords that name no starter row: the lapel is the interlining's, the
// pocket and the vent have nothing in the blazer's starter content and are
// left out, and the kept callouts are numbered again without a gap.
TEST(StarterCallouts, UnmatchedKeywordsTakeWhatTheyDescribeOrAreLeftOut) {
  auto ops = stored_starter_ops("blazer");
  auto bom = stored_starter_bom("blazer");
  expect_links(links_of(build_default_callouts("blazer", ops, bom), ops, bom),
               {
                   {"1", "front", "", "B3"},  // lapel: "Fusible interlining"
                   {"2", "front", "", "B2"},  // button: "Buttons"
                   {"3", "front", "", "B3"},  // cuff: the interlining's placement
                   {"4", "front", "Hem sleeve + bottom", ""},
                   {"5", "front", "Close side seams", ""},  // armhole
                   {"6", "back", "Attach labels", "B5"},
                   {"7", "back", "Join shoulder seams", "B4"},  // seam: thread for "All seams"
               });

  // BOM lines and no operations: only the lines a keyword names, the rest left out.
  auto tshirt_bom = stored_starter_bom("tshirt");
  auto bom_only = links_of(build_default_callouts("tshirt", {}, tshirt_bom), {}, tshirt_bom);
  std::vector<std::string> lines;
  for (const auto& l : bom_only) lines.push_back(l.code + ":" + l.line);
  EXPECT_EQ(lines, (std::vector<std::string>{"1:B2", "2:B2", "3:B4", "4:B2"}));

  EXPECT_TRUE(build_default_callouts("tshirt", {}, {}).empty());
  EXPECT_EQ(build_default_callouts("tshirt", stored_starter_ops("tshirt"), {}).size(), 7u);
}

// Every class's starter callouts point at something: none is a readiness blocker.
TEST(StarterCallouts, EveryClassLinksEveryStarterCallout) {
  for (const char* garment_class : {"tshirt", "polo", "shirt", "dress", "skirt", "hoodie", "shorts",
                                    "blazer", "panjabi", "trousers"}) {
    SCOPED_TRACE(garment_class);
    auto ops = stored_starter_ops(garment_class);
    auto bom = stored_starter_bom(garment_class);
    auto callouts = build_default_callouts(garment_class, ops, bom);
    EXPECT_FALSE(callouts.empty());
    for (size_t i = 0; i < callouts.size(); ++i) {
      EXPECT_EQ(callouts[i].callout_code, std::to_string(i + 1));
      EXPECT_TRUE(callouts[i].construction_op_id || !callouts[i].bom_line_ids.empty())
          << callouts[i].feature;
    }
  }
}

// Keywords lower-cased before the search; an empty keyword names nothing.
TEST(StarterCallouts, KeywordRules) {
  std::vector<lab::ConstructionOp> ops(2);
  ops[0].id = 1;
  ops[0].operation = "Join shoulder seams";
  ops[1].id = 2;
  ops[1].operation = "Attach pockets";
  ops[1].detail = "Pocket opening BAR-TACKED";
  std::vector<lab::BomLine> bom(2);
  bom[0].id = 11;
  bom[0].component = "Zipper";
  bom[0].group_name = "Trims";
  bom[1].id = 12;
  bom[1].component = "Pocket fabric";
  bom[1].detail = "Cotton";
  bom[1].placement = "Inside";
  bom[1].group_name = "Pocketing";

  struct Case {
    const char* ref;
    std::optional<int64_t> op;
    std::vector<int64_t> lines;  // neither: the callout is left out
  } cases[] = {
      {"POCKET", 2, {12}},                    // the operation text, then the component
      {"bar-tack", 2, {}},                    // found in the operation's detail
      {"trims", std::nullopt, {11}},          // in the line's group name
      {"cotton inside", std::nullopt, {12}},  // the three texts joined by a space
      {"", std::nullopt, {}},
      {"lapel", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    auto callouts = link_starter_callouts({{"1", "front", "Feature", c.ref, 0.25, 0.5}}, ops, bom);
    if (!c.op && c.lines.empty()) {
      EXPECT_TRUE(callouts.empty());
      continue;
    }
    ASSERT_EQ(callouts.size(), 1u);
    EXPECT_EQ(callouts[0].construction_op_id, c.op);
    EXPECT_EQ(callouts[0].bom_line_ids, c.lines);
    EXPECT_EQ(callouts[0].x, 0.25);
  }
}

}  // namespace
}  // namespace loomaris
