// A full export of the starter t-shirt pack through the route, checked with
// the outside tools: qpdf passes the file, every page is A4 landscape, the
// information texts name the pack and the export, each section's heading and
// a sample of its values are in the text, the three standard fonts are used
// unembedded and a subset font only for the text outside WinAnsi, and the
// reply's SHA-256 is the file's and the asset row's. The
// watermarked copy of the same version carries its mark on every page and
// the commercial copy on none.
#include <gtest/gtest.h>

#include "base/digest.hpp"
#include "exports/export_fixture.hpp"

namespace loomaris {
namespace {

using pdf::test::count_of;
using pdf::test::quoted;
using pdf::test::run_tool;
using testing::info_field;
using testing::pdf_info;
using testing::pdf_text;

class TshirtExport : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::insert_tshirt_pack(ws);
    version = testing::freeze_pack(ws, 1);
  }
  // The export's reply object; the request must succeed.
  Json exported(bool commercial) {
    ApiReply reply =
        testing::export_pdf(ws, 1, {{"version_id", version}, {"commercial", commercial}});
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    return reply.body["export"];
  }
  std::string asset_text(const char* column, int64_t asset) {
    return *ws.core().db.query_opt_text(
        std::string("SELECT ") + column + " FROM assets WHERE id = ?1", asset);
  }

  testing::TestWorkspace ws;
  int64_t version = 0;
};

TEST_F(TshirtExport, TheCommercialExportIsACompleteDocument) {
  const Json out = exported(true);
  const std::string fingerprint = out["fingerprint"];
  ASSERT_EQ(fingerprint.size(), 12u);
  EXPECT_EQ(out["file_name"], "TS-24-01-v1-commercial-" + fingerprint.substr(0, 8) + ".pdf");
  EXPECT_EQ(out["commercial"], true);
  EXPECT_EQ(out["watermarked"], false);
  EXPECT_EQ(out["version_label"], "v1");
  EXPECT_EQ(out["version_id"], version);
  EXPECT_EQ(out["pack_id"], 1);
  EXPECT_TRUE(out["supersedes_asset_id"].is_null());
  const std::filesystem::path pdf = out["path"].get<std::string>();
  EXPECT_EQ(pdf.parent_path(), ws.dir() / "exports");

  // One fingerprint everywhere: the file's bytes, the reply and the asset row.
  const std::string bytes = pdf::test::read_file(pdf);
  const int64_t asset = out["asset_id"];
  EXPECT_EQ(out["sha256"], sha256_hex(bytes));
  EXPECT_EQ(out["bytes"], static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(asset_text("sha256", asset), sha256_hex(bytes));
  // The row keeps the path relative to the workspace, and it names the written file.
  EXPECT_EQ(asset_text("path", asset), "exports/" + pdf.filename().string());
  EXPECT_EQ(ws.dir() / asset_text("path", asset), pdf);
  EXPECT_EQ(asset_text("kind", asset), "pack_pdf");
  EXPECT_EQ(out["snapshot_hash"],
            *ws.core().db.query_opt_text(
                "SELECT snapshot_hash FROM tech_pack_versions WHERE id = ?1", version));

  pdf::test::ToolRun check = run_tool("qpdf --check " + quoted(pdf));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos);

  const std::string info = pdf_info(pdf);
  const int pages = std::stoi(info_field(info, "Pages"));
  EXPECT_EQ(pages, 11);
  EXPECT_EQ(count_of(pdf_info(pdf, pages), "841.89 x 595.28 pts (A4)"), static_cast<size_t>(pages));
  EXPECT_EQ(info_field(info, "Title"), "TS-24/01 Classic crew-neck tee \u2014 Tech Pack v1");
  EXPECT_EQ(info_field(info, "Subject"),
            "Tech pack export " + fingerprint + " \u00b7 Orvanta PDF v2");
  EXPECT_EQ(info_field(info, "Keywords"), fingerprint + " Orvanta PDF v2");

  const std::string fonts = run_tool("pdffonts " + quoted(pdf)).out;
  for (const char* font : {"Helvetica ", "Helvetica-Bold ", "Helvetica-Oblique "}) {
    EXPECT_NE(fonts.find(font), std::string::npos) << font << fonts;
  }
  EXPECT_EQ(count_of(fonts, "Type 1"), 3u) << fonts;
  EXPECT_EQ(count_of(fonts, "WinAnsi"), 3u) << fonts;
  // The shade tolerance "\u0394E \u2264 1.0" is the only text outside WinAnsi:
  // it alone is drawn in an embedded font, a subset with its ToUnicode map.
  EXPECT_NE(fonts.find("+DejaVuSans"), std::string::npos) << fonts;
  const size_t font_lines = count_of(fonts, "\n") - 2;  // below the two heading lines
  EXPECT_EQ(count_of(fonts, "WinAnsi          no  no  no "), 3u) << fonts;
  EXPECT_EQ(count_of(fonts, "CID TrueType      Identity-H       yes yes yes"), font_lines - 3)
      << "every other font is an embedded subset with its ToUnicode map: " << fonts;
  EXPECT_EQ(count_of(fonts, "NotoSansBengali"), 0u) << fonts;

  const std::string text = pdf_text(pdf);
  struct Expect {
    const char* section;
    std::vector<const char*> values;
  } sections[] = {
      {"TECH", {"Classic crew-neck tee", "TS-24/01", "FRONT RENDER \u2014 INDIGO"}},
      {"STYLE OVERVIEW", {"1,250.00 BDT", "Single jersey \u00b7 100% cotton \u00b7 180 GSM"}},
      {"TECHNICAL FLATS & CALLOUTS", {"Neck rib 1x1, 2 cm finished", "Op 20"}},
      {"POINTS OF MEASURE \u2014 DIAGRAM", {"Chest width (1/2, flat)", "Seam to seam"}},
      {"GRADED MEASUREMENTS", {"Body length HPS", "42.5", "M *"}},
      {"BILL OF MATERIALS", {"Dhaka Knit Ltd", "520.00 BDT / kg", "4.50 BDT / pc"}},
      {"CONSTRUCTION OPERATIONS", {"Join shoulders with tape", "ISO 514"}},
      {"COLOURWAYS & ARTWORK", {"Heather grey", "Wave logo", "\u0394E \u2264 1.0"}},
      {"LABELS, CARE & PACKAGING", {"Machine wash cold", "EAN-13"}},
      {"QUALITY & COMPLIANCE", {"ISO 105-C06", "pass: Grade 4-5"}},
      {"APPROVALS, LIFECYCLE & REVISIONS", {"LAB DIPS", "frozen"}},
  };
  for (const Expect& e : sections) {
    SCOPED_TRACE(e.section);
    EXPECT_NE(text.find(e.section), std::string::npos);
    for (const char* value : e.values) EXPECT_NE(text.find(value), std::string::npos) << value;
  }
  EXPECT_NE(text.find("PAGE 02 / 11"), std::string::npos);
  EXPECT_EQ(text.find("WATERMARKED"), std::string::npos);
}

TEST_F(TshirtExport, OnlyTheWatermarkedCopyCarriesTheMarkOnEveryPage) {
  const Json clean = exported(true);
  const Json marked = exported(false);
  EXPECT_EQ(marked["watermarked"], true);
  EXPECT_EQ(marked["commercial"], false);
  EXPECT_NE(clean["sha256"], marked["sha256"]);
  const std::filesystem::path clean_pdf = clean["path"].get<std::string>();
  const std::filesystem::path marked_pdf = marked["path"].get<std::string>();
  EXPECT_NE(marked["file_name"].get<std::string>().find("-watermarked-"), std::string::npos);
  const int pages = std::stoi(info_field(pdf_info(marked_pdf), "Pages"));
  ASSERT_EQ(pages, std::stoi(info_field(pdf_info(clean_pdf), "Pages")));
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE(page);
    EXPECT_NE(pdf_text(marked_pdf, page, page).find("WATERMARKED COPY"), std::string::npos);
    EXPECT_EQ(pdf_text(clean_pdf, page, page).find("WATERMARKED"), std::string::npos);
  }
  EXPECT_EQ(run_tool("qpdf --check " + quoted(marked_pdf)).status, 0);
  // The revisions say which copy each is.
  auto notes = ws.core().db.query_rows(
      "SELECT note FROM tech_pack_revisions WHERE event_type = 'exported' ORDER BY id",
      [](const db::Statement& st) { return st.get_text(0); });
  EXPECT_EQ(notes, (std::vector<std::string>{"PDF exported \u2014 commercial (clean)",
                                             "PDF exported \u2014 watermarked"}));
}

}  // namespace
}  // namespace loomaris
