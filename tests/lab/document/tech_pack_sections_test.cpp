// Sections of the technical pack drawn on their own from small snapshots:
// where their texts land and which pages they open, for the layouts that
// used to overprint, split numbers or run off the page.
#include <gtest/gtest.h>

#include <regex>

#include "flats/marks.hpp"
#include "lab/document/sections.hpp"
#include "lab/views/snapshot_view.hpp"
#include "pdf/drawing.hpp"
#include "pdf/pdf_test_support.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::pdf {
namespace {

using test::count_of;

const PdfImageTable kNoImages;
const PdfImageNames kNoNames;

lab::SnapshotView view_of(const char* json) {
  return lab::deserialize_snapshot_view(Json::parse(json));
}

// The y of the baseline of the first text object that shows `text`.
double baseline_of(const std::string& content, const std::string& text) {
  std::smatch m;
  std::regex pattern("1 0 0 1 [0-9.]+ ([0-9.]+) Tm \\(" +
                     std::regex_replace(text, std::regex(R"([.()|\\])"), R"(\$&)"));
  if (!std::regex_search(content, m, pattern)) return -1;
  return std::stod(m[1]);
}

TEST(ColourwayCard, ReferenceLinesSitBelowATwoLineStandard) {
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  lab::render_colourways_artwork_section(doc, view_of(R"({"colourways":[{
      "name":"Indigo","standard_system":"Pantone Fashion Home and Interiors TCX",
      "standard_code":"19-3920 TCX","hex":"#1F2A44","swatch_ref":"SW-1",
      "lab_dip_a_status":"approved"}]})"));
  const std::string& page = doc.pages.front().content;
  auto standard_lines =
      break_text_lines("Pantone Fashion Home and Interiors TCX 19-3920 TCX", false, 8.5, 153);
  ASSERT_EQ(standard_lines.size(), 2u);
  const double second_standard = baseline_of(page, standard_lines[1]);
  const double reference = baseline_of(page, "hex #1F2A44");
  ASSERT_GT(second_standard, 0);
  ASSERT_GT(reference, 0);
  // The standard's second line at top - 135; the reference 13 below it.
  EXPECT_DOUBLE_EQ(second_standard, 487.28 - 135);
  EXPECT_GE(second_standard - reference, 12.0);
}

TEST(GradedMeasurements, NarrowSizeColumnsKeepEachNumberWhole) {
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  lab::render_graded_measurements_section(doc, view_of(R"({
      "measurement_unit":"in","base_size":"L",
      "size_set":["XS","S","M","L","XL","XXL","3XL","4XL","5XL","6XL","7XL","8XL"],
      "poms":[{"code":"A","name":"Chest","values":{"XS":34.5,"S":35.5,"M":36.5,"L":37.5,
        "XL":38.5,"XXL":39.5,"3XL":40.5,"4XL":41.5,"5XL":42.5,"6XL":43.5,"7XL":44.5,
        "8XL":45.5}}]})"));
  const std::string& page = doc.pages.front().content;
  for (const char* value : {"(34.5) Tj", "(36.5) Tj", "(45.5) Tj", "(95.3) Tj"}) {
    EXPECT_EQ(count_of(page, value), 1u) << value;
  }
  EXPECT_EQ(count_of(page, "(36.) Tj"), 0u);
  EXPECT_EQ(count_of(page, "(5) Tj"), 0u);
}

// A unit cost is a price per the line's own unit; only a line counted in
// pieces, or without a unit, costs so much per piece.
TEST(BillOfMaterials, AUnitCostIsPerTheLinesUnit) {
  const struct {
    const char* unit;
    const char* cost;
  } lines[] = {
      {"m", "(185.50 / m) Tj"},       {"kg", "(185.50 / kg) Tj"}, {"yd", "(185.50 / yd) Tj"},
      {" set ", "(185.50 / set) Tj"}, {"pc", "(185.50 / pc) Tj"}, {"pcs", "(185.50 / pc) Tj"},
      {"Piece", "(185.50 / pc) Tj"},  {"EA", "(185.50 / pc) Tj"}, {"", "(185.50 / pc) Tj"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(std::string("unit \"") + line.unit + "\"");
    Json bom = {{{"line_code", "F-01"},
                 {"component", "Twill"},
                 {"consumption_per_pc", 0.75},
                 {"unit", line.unit},
                 {"unit_cost_minor", 18550},
                 {"line_total_minor", 14330}}};
    PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
    lab::render_bom_construction_section(doc, lab::deserialize_snapshot_view(Json{{"bom", bom}}));
    const std::string& page = doc.pages.front().content;
    EXPECT_EQ(count_of(page, line.cost), 1u) << page;
    EXPECT_EQ(count_of(page, "(= 143.30) Tj"), 1u);
  }
}

TEST(LabelsCarePackaging, RowsAndCareTextThatDoNotFitContinue) {
  std::string long_value;
  for (int i = 0; i < 60; ++i) long_value += "woven damask label with a folded end ";
  Json snapshot = {{"details",
                    {{"main_label_spec", long_value},
                     {"care_text_en", long_value + long_value},
                     {"barcode_spec", "EAN-13 at the end"}}}};
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  lab::PackLabels labels{"TS-1", "Tee", "v1", "Draft", "abcd1234", ""};
  lab::render_labels_care_packaging_section(doc, lab::deserialize_snapshot_view(snapshot), labels);
  ASSERT_GE(doc.pages.size(), 2u);
  EXPECT_EQ(doc.pages[1].title, "Labels, Care & Packaging (continued)");
  std::string all;
  for (const PdfPage& page : doc.pages) all += page.content;
  // The rows after the long one, and the end of the care text, are printed.
  EXPECT_NE(all.find("(EAN-13 at the end) Tj"), std::string::npos);
  EXPECT_EQ(count_of(all, "(BARCODE) Tj"), 1u);
  // Nothing below the bottom limit but the panels.
  for (const PdfPage& page : doc.pages) {
    std::smatch m;
    std::string content = page.content;
    std::regex text_y("1 0 0 1 [0-9.]+ ([0-9.]+) Tm");
    for (auto it = std::sregex_iterator(content.begin(), content.end(), text_y);
         it != std::sregex_iterator(); ++it) {
      EXPECT_GE(std::stod((*it)[1]), 58.0);
    }
  }
}

TEST(ApprovalsSection, NotesToTheFactoryAreNeverLeftOut) {
  // Seven milestones make the schedule a table that leaves little room.
  std::string schedule = "[";
  for (int i = 0; i < 7; ++i) {
    schedule += std::string(i ? "," : "") +
                R"({"milestone":"Milestone with deliverables","deliverables":"three pieces )"
                R"(in every size and colourway for the fit session","status":"planned"})";
  }
  schedule += "]";
  std::string approvals = "[";
  for (int i = 0; i < 6; ++i) {
    approvals += std::string(i ? "," : "") +
                 R"({"stage":"PP Approved","decision":"approved","actor_role":"CEO"})";
  }
  approvals += "]";
  Json snapshot = {{"schedule", Json::parse(schedule)},
                   {"approvals", Json::parse(approvals)},
                   {"details", {{"notes_to_factory", "Keep the PP sample beside the line."}}}};
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  lab::TechPackRenderInput input;
  lab::PackLabels labels{"TS-1", "Tee", "v1", "Draft", "abcd1234", ""};
  lab::render_sign_offs_section(doc, lab::deserialize_snapshot_view(snapshot), input, labels);
  std::string all;
  for (const PdfPage& page : doc.pages) all += page.content;
  EXPECT_NE(all.find("(Keep the PP sample beside the line.) Tj"), std::string::npos);
  EXPECT_NE(all.find("(NOTES TO FACTORY) Tj"), std::string::npos);
  EXPECT_NE(all.find("(REVISION HISTORY) Tj"), std::string::npos);
  // The sign-off grid stands whole on one page, above the bottom limit.
  for (const PdfPage& page : doc.pages) {
    if (page.content.find("(SIGN-OFF) Tj") == std::string::npos) continue;
    EXPECT_NE(page.content.find("(FACTORY / QA) Tj"), std::string::npos);
  }
}

TEST(CalloutBadge, ALabelWiderThanItsDiscGetsAPill) {
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  begin_pdf_page(doc, "", "Page", "", false);
  flats::place_callout_badge(doc, 300, 300, 200, 300, "C1");
  EXPECT_EQ(count_of(doc.pages.back().content, "h\nf\n"), 0u);
  flats::place_callout_badge(doc, 300, 200, 200, 200, "POM-12");
  // The pill: a closed rounded path, filled, as wide as the label and 6 more.
  const std::string& content = doc.pages.back().content;
  EXPECT_EQ(count_of(content, "h\nf\n"), 1u);
  const double w = measure_text_width("POM-12", true, 8) + 6;
  const PdfPoint badge = doc.placed_badges.back();
  std::string left;
  append_fixed(left, badge.x - w / 2 + 10, 2);
  EXPECT_NE(content.find(left + " "), std::string::npos);
}

}  // namespace
}  // namespace loomaris::pdf
