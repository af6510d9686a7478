// The quotation-packet document drawn from a plain packet record and the full
// snapshot fixture: the file passes qpdf, its two own pages carry the
// packet's facts ahead of the whole technical pack, missing facts print
// their placeholders, and a packet far too long for one commercial page
// continues onto continuation pages with nothing drawn past the bottom limit.
#include <gtest/gtest.h>

#include <sstream>

#include "base/core_error.hpp"
#include "json/strict_reader.hpp"
#include "pdf/pdf_test_support.hpp"
#include "rfq/document/packet_render.hpp"
#include "support/replies.hpp"
#include "support/snapshot_fixture.hpp"

namespace loomaris::pdf {
namespace {

using test::quoted;
using test::run_tool;

constexpr const char* kPacketHash =
    "9c1e0b7a5d3f42e8b6a1c0d9e8f7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0f9";

rfq::RfqPacketRenderInput packet_input(db::Connection& db) {
  testing::insert_full_fixture(db);
  lab::TechPackSnapshot snapshot = testing::full_fixture_snapshot(db);
  rfq::RfqPacketRenderInput input;
  input.pack.snapshot = json::parse_strict(snapshot.text);
  input.pack.snapshot_hash = snapshot.hash;
  input.pack.export_date = "17 Dec 2026";
  input.pack.creation_date = "D:20261217093000Z";
  input.pack.fingerprint = "3fa9c2d41b07";
  input.pack.images[1] = load_pdf_image(test::fixture("photo_rgb.jpg"));
  input.packet_no = "RFQ-2026-0007";
  input.packet_type = "sample_and_bulk";
  input.status = "ready";
  input.packet_fingerprint = kPacketHash;
  input.terms = "  FOB Chattogram, 30% advance, balance against documents.  ";
  input.notes = "Please quote the lab-dip cost separately.";
  input.response_due_date = "2027-01-15";
  input.currency = "BDT";
  input.quantity_total = 999;
  input.quantity_rows = {{2, "Indigo", "M", 120}, {std::nullopt, "", "L", 80}};
  input.recipient_rows = {{"Dhaka Knit Works", "draft", "factory", "1,250.00 BDT"},
                          {"Narayanganj Stitch", "sent", std::nullopt, std::nullopt}};
  input.costing_rows = {{"Cost sheet", "#3 (approved)"},
                        {"Total cost / pc", "412.50 BDT"},
                        {"Suggested price", "990.00 BDT"}};
  return input;
}

// One word of pdftotext's bounding boxes: y measured down from the page top.
struct PlacedWord {
  int page = 0;
  double x_min = 0;
  double y_min = 0;
  double y_max = 0;
  std::string text;
};

// Reads "<page ...>" and "<word yMin=... yMax=...>text</word>" lines.
std::vector<PlacedWord> placed_words(const std::filesystem::path& pdf) {
  std::vector<PlacedWord> words;
  std::istringstream in(run_tool("pdftotext -bbox " + quoted(pdf) + " -").out);
  std::string line;
  int page = 0;
  auto attribute = [](const std::string& l, const std::string& name) {
    size_t at = l.find(name + "=\"");
    return at == std::string::npos ? 0.0 : std::stod(l.substr(at + name.size() + 2));
  };
  while (std::getline(in, line)) {
    if (line.find("<page ") != std::string::npos) ++page;
    size_t open = line.find("<word ");
    if (open == std::string::npos) continue;
    size_t start = line.find('>', open) + 1;
    size_t end = line.find("</word>", start);
    words.push_back({page, attribute(line, "xMin"), attribute(line, "yMin"),
                     attribute(line, "yMax"), line.substr(start, end - start)});
  }
  return words;
}

// The first word of the text that starts right of `min_x` (past the page
// title, which starts at 108, to find a right-column heading).
const PlacedWord* first_word(const std::vector<PlacedWord>& words, const std::string& text,
                             double min_x = 0) {
  for (const PlacedWord& w : words) {
    if (w.text == text && w.x_min > min_x) return &w;
  }
  return nullptr;
}

// Runs of white space as one blank: pdftotext lays out double blanks as one.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && !out.empty() && out.back() == ' ') continue;
    out.push_back(blank ? ' ' : c);
  }
  return out;
}

class RfqPacketDocument : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    return test::write_kept_pdf(dir_.path(), name, bytes);
  }
  static std::string page_text(const std::filesystem::path& path, int first, int last) {
    return squeezed(run_tool("pdftotext -layout -f " + std::to_string(first) + " -l " +
                             std::to_string(last) + " " + quoted(path) + " -")
                        .out);
  }
  static std::string page_count(const std::filesystem::path& path) {
    std::string info = run_tool("pdfinfo " + quoted(path)).out;
    size_t at = info.find("Pages:");
    return info.substr(info.find_first_not_of(' ', at + 6),
                       info.find('\n', at) - info.find_first_not_of(' ', at + 6));
  }

  testing::TestWorkspace ws;
  loomaris::testing::TempDir dir_;
};

TEST_F(RfqPacketDocument, ThePacketPagesComeBeforeTheWholeTechPack) {
  rfq::RfqPacketRenderInput input = packet_input(ws.core().db);
  std::filesystem::path path = write("packet.pdf", rfq::render_rfq_packet_pdf(input));

  test::ToolRun check = run_tool("qpdf --check " + quoted(path));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  const std::string info = run_tool("pdfinfo " + quoted(path)).out;
  EXPECT_NE(info.find("841.89 x 595.28 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("PJ-01 Panjabi \u2014 RFQ Packet RFQ-2026-0007"), std::string::npos) << info;
  EXPECT_NE(info.find("RFQ packet export 3fa9c2d41b07"), std::string::npos) << info;
  // The two packet pages and the 13 pages of the technical pack.
  EXPECT_EQ(page_count(path), "15");

  const std::string cover = page_text(path, 1, 1);
  for (const std::string& value :
       {std::string("REQUEST FOR QUOTATION"),
        std::string("RFQ-2026-0007  |  Sample + Bulk  |  "
                    "response due 2027-01-15"),
        std::string("PJ-01 \u2014 Panjabi"), std::string("BDT"), std::string("999"),
        std::string("17 Dec 2026"), std::string("9c1e0b7a5d3f42e8b6a1c0d9e8f7a6b5"),
        std::string("any other version do not apply to this packet."),
        std::string("PJ-01  \u00b7  Panjabi"), std::string("Snapshot 9c1e0b7a")}) {
    EXPECT_NE(cover.find(squeezed(value)), std::string::npos) << value << "\n" << cover;
  }
  for (const char* label :
       {"PACK VERSION", "LIFECYCLE STATUS", "PACKET TYPE", "PACKET STATUS", "RESPONSE DUE",
        "CURRENCY", "TOTAL QUANTITY", "GENERATED", "PACKET FINGERPRINT", "PACK SNAPSHOT"}) {
    EXPECT_NE(cover.find(label), std::string::npos) << label;
  }

  const std::string commercial = page_text(path, 2, 2);
  for (const char* value :
       {"QUANTITIES, TERMS & RECIPIENTS", "RFQ-2026-0007  |  total quantity 999", "COLOURWAY",
        "Indigo", "Total", "COMMERCIAL TERMS", "FOB Chattogram, 30% advance", "NOTES",
        "lab-dip cost separately", "REFERENCE COSTING", "#3 (approved)", "412.50 BDT", "990.00 BDT",
        "RECIPIENTS", "Dhaka Knit Works", "1,250.00", "Narayanganj Stitch", "SAMPLE"}) {
    EXPECT_NE(commercial.find(squeezed(value)), std::string::npos) << value << "\n" << commercial;
  }
  // The tech pack follows with its own cover and sections.
  const std::string pack = page_text(path, 3, 15);
  for (const char* heading :
       {"TECH", "STYLE OVERVIEW", "GRADED MEASUREMENTS", "APPROVALS, LIFECYCLE & REVISIONS"}) {
    EXPECT_NE(pack.find(heading), std::string::npos) << heading;
  }
}

TEST_F(RfqPacketDocument, MissingFactsPrintTheirPlaceholders) {
  rfq::RfqPacketRenderInput input = packet_input(ws.core().db);
  input.packet_type = "trial";
  input.response_due_date.reset();
  input.currency.reset();
  input.terms = "   ";
  input.notes = " \n ";
  input.costing_rows.clear();
  input.recipient_rows.clear();
  std::filesystem::path path = write("sparse.pdf", rfq::render_rfq_packet_pdf(input));

  const std::string cover = page_text(path, 1, 1);
  EXPECT_NE(cover.find("RFQ-2026-0007 | trial | response due \u2014"), std::string::npos) << cover;
  const std::string commercial = page_text(path, 2, 2);
  // The row without a colourway or ratio shows dashes; the grid's total is
  // the packet's, not the rows' sum.
  EXPECT_NE(commercial.find("\u2014"), std::string::npos);
  EXPECT_NE(commercial.find("999"), std::string::npos);
  EXPECT_NE(commercial.find("No special terms recorded for this packet."), std::string::npos);
  EXPECT_NE(commercial.find("No recipients recorded for this packet yet."), std::string::npos);
  EXPECT_EQ(commercial.find("NOTES"), std::string::npos) << commercial;
  EXPECT_EQ(commercial.find("REFERENCE COSTING"), std::string::npos);

  // Without costing rows "Recipients" starts at the top of the right column,
  // level with "Quantities".
  std::vector<PlacedWord> words = placed_words(path);
  const PlacedWord* quantities = first_word(words, "QUANTITIES");
  const PlacedWord* recipients = first_word(words, "RECIPIENTS", 500);
  ASSERT_TRUE(quantities && recipients);
  EXPECT_EQ(recipients->page, 2);
  EXPECT_NEAR(recipients->y_min, quantities->y_min, 0.5);
}

TEST(RfqPacketTypeLabel, NamesTheThreeTypesAndKeepsOthers) {
  const std::pair<const char*, const char*> cases[] = {
      {"sample", "Sample"}, {"bulk", "Bulk"},   {"sample_and_bulk", "Sample + Bulk"},
      {"Sample", "Sample"}, {"other", "other"}, {"", ""}};
  for (const auto& [type, label] : cases) EXPECT_EQ(rfq::packet_type_label(type), label) << type;
}

TEST(RfqPacketRender, ASnapshotThatIsNoDocumentIsRefusedBeforeAnyPage) {
  rfq::RfqPacketRenderInput input;
  input.pack.snapshot = 42;
  EXPECT_EQ(loomaris::testing::failure_text([&] { rfq::render_rfq_packet_pdf(input); }),
            "400 validation: validation error: snapshot does not parse: invalid type: integer "
            "`42`, expected struct SnapshotView");
}

// A grid that ends less than 136 above the bottom limit moves the terms and
// the right column to a continuation page; one row fewer keeps them.
TEST_F(RfqPacketDocument, ALowGridMovesTheTermsToAContinuationPage) {
  rfq::RfqPacketRenderInput input = packet_input(ws.core().db);
  for (auto [rows, page] : {std::pair{8, 2}, std::pair{9, 3}}) {
    input.quantity_rows.clear();
    for (int i = 0; i < rows; ++i) input.quantity_rows.push_back({1, "Indigo", "S", 10});
    std::filesystem::path path =
        write("grid-" + std::to_string(rows) + ".pdf", rfq::render_rfq_packet_pdf(input));
    std::vector<PlacedWord> words = placed_words(path);
    const PlacedWord* terms = first_word(words, "COMMERCIAL");
    const PlacedWord* recipients = first_word(words, "RECIPIENTS", 500);
    ASSERT_TRUE(terms && recipients);
    EXPECT_EQ(terms->page, page) << rows;
    EXPECT_EQ(recipients->page, page) << rows;
    if (page == 3) {
      EXPECT_NE(page_text(path, 3, 3).find("QUANTITIES, TERMS & RECIPIENTS (CONTINUED)"),
                std::string::npos);
    }
  }
}

// Terms, notes, costing lines and recipients far beyond one page: every word
// of them is printed once, and each lies between the header band and the
// bottom limit of its page.
TEST_F(RfqPacketDocument, ALongPacketContinuesWithinThePageBounds) {
  rfq::RfqPacketRenderInput input = packet_input(ws.core().db);
  std::string terms;
  std::string notes;
  for (int i = 0; i < 700; ++i) terms += "termword ";
  for (int i = 0; i < 60; ++i) terms += "\n\ntermword";
  for (int i = 0; i < 500; ++i) notes += "noteword ";
  input.terms = terms;
  input.notes = notes;
  input.costing_rows.clear();
  for (int i = 0; i < 30; ++i) input.costing_rows.push_back({"costline", "412.50 BDT"});
  input.costing_rows.push_back({"costline", std::string(600, 'x')});
  input.recipient_rows.clear();
  for (int i = 0; i < 40; ++i) {
    input.recipient_rows.push_back({"vendorname", "draft", "factory", "1,250.00 BDT"});
  }
  input.quantity_rows.clear();
  for (int i = 0; i < 30; ++i) input.quantity_rows.push_back({1, "gridrow", "S", 10});
  std::filesystem::path path = write("long.pdf", rfq::render_rfq_packet_pdf(input));

  test::ToolRun check = run_tool("qpdf --check " + quoted(path));
  EXPECT_EQ(check.status, 0) << check.out;
  std::vector<PlacedWord> words = placed_words(path);
  const double page_height = 595.28;
  std::map<std::string, int> counts;
  int last_commercial_page = 0;
  for (const PlacedWord& w : words) {
    for (const char* token : {"termword", "noteword", "COSTLINE", "vendorname", "gridrow"}) {
      if (w.text != token) continue;
      ++counts[token];
      last_commercial_page = std::max(last_commercial_page, w.page);
      EXPECT_GE(w.y_min, 98.0) << token << " on page " << w.page;
      EXPECT_LE(w.y_max, page_height - 58 + 1) << token << " on page " << w.page;
    }
  }
  EXPECT_EQ(counts["termword"], 760);
  EXPECT_EQ(counts["noteword"], 500);
  EXPECT_EQ(counts["COSTLINE"], 31);
  EXPECT_EQ(counts["vendorname"], 40);
  EXPECT_EQ(counts["gridrow"], 30);
  // The long costing value is printed whole, split between its lines.
  size_t xs = 0;
  for (const PlacedWord& w : words) {
    if (w.page <= last_commercial_page && w.text.find_first_not_of('x') == std::string::npos) {
      xs += w.text.size();
    }
  }
  EXPECT_EQ(xs, 600u);
  ASSERT_GT(last_commercial_page, 3);
  for (int page = 3; page <= last_commercial_page; ++page) {
    EXPECT_NE(page_text(path, page, page).find("QUANTITIES, TERMS & RECIPIENTS (CONTINUED)"),
              std::string::npos)
        << page;
  }
  // The tech pack still follows whole.
  EXPECT_EQ(std::stoi(page_count(path)), last_commercial_page + 13);
}

// The picture: a loaded cover render, else a loaded front flat; a cover
// render that is not loaded shows the class's drawn flat even beside a
// loaded front flat.
TEST_F(RfqPacketDocument, TheCoverPictureFallsBackToTheDrawnFlat) {
  rfq::RfqPacketRenderInput input = packet_input(ws.core().db);
  Json& assets = input.pack.snapshot["assets"];
  assets.push_back({{"asset_id", 9}, {"role", "flat_front"}});
  const PdfImage photo = load_pdf_image(test::fixture("photo_rgb.jpg"));
  struct Case {
    const char* name;
    bool render_loaded;
    bool render_listed;
    bool image_on_cover;
  };
  for (const Case& c :
       {Case{"render", true, true, true}, Case{"unloaded-render", false, true, false},
        Case{"flat-front", false, false, true}}) {
    rfq::RfqPacketRenderInput variant = input;
    variant.pack.images.clear();
    variant.pack.images[9] = photo;
    if (c.render_loaded) variant.pack.images[1] = photo;
    if (!c.render_listed) variant.pack.snapshot["assets"][0]["role"] = "reference";
    std::filesystem::path path =
        write(std::string("picture-") + c.name + ".pdf", rfq::render_rfq_packet_pdf(variant));
    std::istringstream list(run_tool("pdfimages -list " + quoted(path)).out);
    std::string line;
    bool on_cover = false;
    while (std::getline(list, line)) {
      std::istringstream fields(line);
      std::string page;
      fields >> page;
      on_cover = on_cover || page == "1";
    }
    EXPECT_EQ(on_cover, c.image_on_cover) << c.name;
  }
}

}  // namespace
}  // namespace loomaris::pdf
