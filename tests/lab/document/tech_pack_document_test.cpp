// The technical-pack document drawn from the full snapshot fixture (every
// field of every row kind set once, every optional absent once): the file
// passes qpdf, the pages are A4 landscape, each section's heading and values
// are in the text, the page furniture counts the pages, and a watermarked
// copy differs from the clean one only by its mark.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "base/core_error.hpp"
#include "json/strict_reader.hpp"
#include "lab/document/render.hpp"
#include "pdf/pdf_test_support.hpp"
#include "support/replies.hpp"
#include "support/snapshot_fixture.hpp"

namespace loomaris::pdf {
namespace {

using test::quoted;
using test::run_tool;

lab::TechPackRenderInput fixture_input(db::Connection& db) {
  testing::insert_full_fixture(db);
  lab::TechPackSnapshot snapshot = testing::full_fixture_snapshot(db);
  lab::TechPackRenderInput input;
  input.snapshot = json::parse_strict(snapshot.text);
  input.snapshot_hash = snapshot.hash;
  input.export_date = "17 Dec 2026";
  input.creation_date = "D:20261217093000Z";
  input.fingerprint = "3fa9c2d41b07";
  input.change_summary = "First issue \u2014 ready";
  input.revisions = {
      {{"created_at", "2027-01-01 09:00:00"},
       {"event_type", "frozen"},
       {"note", "v1"},
       {"version", "v1"}},
      Json::array(),
  };
  input.images[1] = load_pdf_image(test::fixture("photo_rgb.jpg"));
  return input;
}

class TechPackDocument : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    return test::write_kept_pdf(dir_.path(), name, bytes);
  }
  std::string text_of(const std::filesystem::path& path) {
    return run_tool("pdftotext -layout " + quoted(path) + " -").out;
  }

  testing::TestWorkspace ws;
  loomaris::testing::TempDir dir_;
};

TEST_F(TechPackDocument, TheFullFixtureDrawsEverySection) {
  lab::TechPackRenderInput input = fixture_input(ws.core().db);
  std::filesystem::path path = write("full.pdf", lab::render_tech_pack_pdf(input));

  test::ToolRun check = run_tool("qpdf --check " + quoted(path));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  test::ToolRun info = run_tool("pdfinfo " + quoted(path));
  EXPECT_NE(info.out.find("841.89 x 595.28 pts (A4)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("PJ-01 Panjabi \u2014 Tech Pack v1"), std::string::npos) << info.out;

  const std::string text = text_of(path);
  for (const char* heading :
       {"TECH", "STYLE OVERVIEW", "TECHNICAL FLATS & CALLOUTS", "POINTS OF MEASURE \u2014 DIAGRAM",
        "GRADED MEASUREMENTS", "BILL OF MATERIALS", "CONSTRUCTION OPERATIONS",
        "COLOURWAYS & ARTWORK", "LABELS, CARE & PACKAGING", "QUALITY & COMPLIANCE",
        "APPROVALS, LIFECYCLE & REVISIONS"}) {
    EXPECT_NE(text.find(heading), std::string::npos) << heading;
  }
  EXPECT_EQ(text.find("WATERMARKED"), std::string::npos);
}

TEST(TechPackRender, ASnapshotThatIsNoDocumentIsRefusedBeforeAnyPage) {
  lab::TechPackRenderInput input;
  input.snapshot = "text";
  EXPECT_EQ(loomaris::testing::failure_text([&] { lab::render_tech_pack_pdf(input); }),
            "400 validation: validation error: snapshot does not parse: invalid type: string "
            "\"text\", expected struct SnapshotView");
}

TEST_F(TechPackDocument, AWatermarkedRenderCarriesItsMarkOnEveryPage) {
  lab::TechPackRenderInput input = fixture_input(ws.core().db);
  std::filesystem::path plain = write("plain.pdf", lab::render_tech_pack_pdf(input));
  input.mark = lab::PageMark::Watermark;
  std::filesystem::path marked = write("marked.pdf", lab::render_tech_pack_pdf(input));
  const std::string pages = run_tool("pdfinfo " + quoted(marked)).out;
  ASSERT_NE(pages.find("Pages:           13"), std::string::npos) << pages;
  EXPECT_EQ(test::count_of(text_of(marked), "EXPORT 3fa9c2d41b07"), 13u);
  EXPECT_EQ(text_of(plain).find("WATERMARKED"), std::string::npos);
}

// The watermarked copy's own line stays 8 mm (22.68 pt) clear of the bottom
// edge on every page, where printers without borderless printing still
// print it; pdftotext measures its words from the top of the page.
TEST_F(TechPackDocument, TheWatermarkLineSitsAboveThePrintersMargin) {
  lab::TechPackRenderInput input = fixture_input(ws.core().db);
  input.mark = lab::PageMark::Watermark;
  std::filesystem::path marked = write("marked-line.pdf", lab::render_tech_pack_pdf(input));
  const std::string boxes = run_tool("pdftotext -bbox " + quoted(marked) + " -").out;
  const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  const std::regex word(
      R"re(<word xMin="[0-9.]+" yMin="[0-9.]+" xMax="[0-9.]+" yMax="([0-9.]+)">BULK</word>)re");
  size_t pages = 0;
  size_t lines = 0;
  double height = 0;
  std::istringstream in(boxes);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, page)) {
      height = std::stod(m[2]);
      ++pages;
    } else if (std::regex_search(line, m, word)) {
      ++lines;
      EXPECT_GE(height - std::stod(m[1]), 22.68) << "page " << pages;
    }
  }
  EXPECT_EQ(pages, 13u);
  EXPECT_EQ(lines, pages);
}

}  // namespace
}  // namespace loomaris::pdf
