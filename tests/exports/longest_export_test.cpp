// The export of a pack with every field at its longest: the file passes qpdf
// and renders without a warning, every section is there, nothing that the
// snapshot holds is left out for want of room (the last rows of every long
// list are in the text), and graded values in narrow size columns keep their
// digits together.
#include <gtest/gtest.h>

#include "exports/longest_pack.hpp"

namespace loomaris {
namespace {

using pdf::test::count_of;
using pdf::test::quoted;
using pdf::test::run_tool;

TEST(LongestExport, EverythingIsPrintedAndNothingSplits) {
  testing::TestWorkspace ws;
  testing::insert_longest_pack(ws);
  ApiReply frozen = ws.call("POST", testing::pack_path(1, "/versions"), Json::object());
  ASSERT_EQ(frozen.status, 201) << frozen.body.dump();
  const int64_t version =
      ws.core().db.query_int64("SELECT id FROM tech_pack_versions WHERE issued_at IS NOT NULL");
  ApiReply reply = testing::export_pdf(ws, 1, {{"version_id", version}, {"commercial", true}});
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  const std::filesystem::path pdf = reply.body["export"]["path"].get<std::string>();

  pdf::test::ToolRun check = run_tool("qpdf --check " + quoted(pdf));
  EXPECT_EQ(check.status, 0) << check.out;
  testing::TempDir pages;
  pdf::test::ToolRun render =
      run_tool("pdftoppm -r 30 -png " + quoted(pdf) + " " + quoted(pages.path() / "p"));
  EXPECT_EQ(render.status, 0);
  EXPECT_EQ(render.out, "");

  const std::string text = testing::pdf_text(pdf);
  for (const char* heading :
       {"STYLE OVERVIEW", "TECHNICAL FLATS & CALLOUTS", "POINTS OF MEASURE \u2014 DIAGRAM",
        "GRADED MEASUREMENTS", "BILL OF MATERIALS", "CONSTRUCTION OPERATIONS",
        "COLOURWAYS & ARTWORK", "COLOURWAYS (ALL)", "LABELS, CARE & PACKAGING",
        "QUALITY & COMPLIANCE", "APPROVALS, LIFECYCLE & REVISIONS", "(CONTINUED)"}) {
    EXPECT_NE(text.find(heading), std::string::npos) << heading;
  }
  // The last row of every long list, and texts that used to run off the page.
  for (const char* value :
       {"POM-30", "B-25", "CO-18", "REFERENCE IMAGES", "DETAIL CALLOUTS", "NOTES TO FACTORY",
        "REVISION HISTORY", "DEVIATION RULE", "CARTON MARKS", "8XL"}) {
    EXPECT_NE(text.find(value), std::string::npos) << value;
  }
  // Twelve sizes and the conversion column: each value keeps its digits.
  EXPECT_GT(count_of(text, "36.5"), 20u);
  EXPECT_EQ(count_of(text, " 36.\n"), 0u);
  // The revision history and the summary boxes are there though the key overflowed.
  EXPECT_NE(text.find("FABRIC"), std::string::npos);
  EXPECT_NE(text.find("FINISHING"), std::string::npos);
}

}  // namespace
}  // namespace loomaris
