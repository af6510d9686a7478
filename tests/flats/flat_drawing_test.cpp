// Flat sketch views on the page, callout badges and measurement lines.
#include <gtest/gtest.h>

#include <cmath>

#include "flats/flat_drawing.hpp"
#include "flats/marks.hpp"
#include "pdf/drawing.hpp"

namespace loomaris::pdf {
namespace {

const PdfImageTable kNoImages;
const PdfImageNames kNoNames;

PdfDocument landscape_with_page() {
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  begin_pdf_page(doc, "3 \u00b7 Technical Flats & Callouts", "Technical Flats & Callouts", "",
                 false);
  return doc;
}

flats::FramePoint frac(double x, double y) {
  return {x / 768, y / 512};
}

TEST(FlatView, PlacementFitsThePaddedOutline) {
  PdfDocument doc = landscape_with_page();
  flats::FlatView view;
  view.outline = {{frac(216, 118), frac(552, 118), frac(552, 424), frac(216, 424)}};
  flats::FlatPlacement placed = flats::draw_flat_view(doc, view, 100, 400, 300, 200, WHITE);
  EXPECT_NEAR(placed.scale, 0.5587, 5e-5);  // min(300 / 388, 200 / 358)
  EXPECT_DOUBLE_EQ(placed.fx, 384);
  EXPECT_DOUBLE_EQ(placed.fy, 271);
  PdfPoint centre = flats::flat_to_page(placed, frac(384, 271));
  EXPECT_DOUBLE_EQ(centre.x, 250);
  EXPECT_DOUBLE_EQ(centre.y, 300);
  // Enlarged to fill a big box: flats are not held at scale 1 like images.
  EXPECT_GT(flats::draw_flat_view(doc, view, 0, 500, 760, 400, WHITE).scale, 1);
}

TEST(FlatView, DrawsOutlinesDetailsAndCirclesInOrder) {
  PdfDocument doc = landscape_with_page();
  flats::FlatView view;  // no outline: placed as if it filled the whole frame
  view.details = {{{frac(0, 0), frac(768, 0)}, true, false},
                  {{frac(0, 512), frac(768, 512)}, false, true}};
  view.circles = {{384.0 / 768, 256.0 / 512, 4.0 / 768}};
  flats::FlatPlacement placed = flats::draw_flat_view(doc, view, 0, 564, 820, 564, SAND);
  EXPECT_DOUBLE_EQ(placed.scale, 1);
  EXPECT_DOUBLE_EQ(placed.fx, 384);
  EXPECT_EQ(doc.pages.back().content,
            "0.071 0.082 0.110 RG\n"
            "0.550 0.550 0.560 RG\n"
            "[3 2] 0 d\n0.70 w 1 j 26.00 538.00 m\n794.00 538.00 l\nS\n[] 0 d\n"
            "0.071 0.082 0.110 RG\n"
            "0.70 w 1 j 26.00 26.00 m\n794.00 26.00 l\nh\nS\n"
            "0.071 0.082 0.110 RG\n"
            "0.90 w 414.00 282.00 m 414.00 284.21 412.21 286.00 410.00 286.00 c 407.79 286.00 "
            "406.00 284.21 406.00 282.00 c 406.00 279.79 407.79 278.00 410.00 278.00 c 412.21 "
            "278.00 414.00 279.79 414.00 282.00 c S\n");

  // An outline is filled, then stroked closed; a tiny circle keeps a 1.6 radius.
  doc = landscape_with_page();
  view = flats::FlatView{};
  view.outline = {{frac(100, 100), frac(200, 100), frac(150, 200)}};
  view.circles = {{0.5, 0.5, 4.0 / 768}};
  placed = flats::draw_flat_view(doc, view, 0, 100, 45.6, 45.6, SAND);
  ASSERT_NEAR(placed.scale, 0.3, 1e-12);
  const std::string& content = doc.pages.back().content;
  EXPECT_EQ(content.rfind("0.918 0.898 0.855 rg\n", 0), 0u);
  EXPECT_NE(content.find("h f\n0.071 0.082 0.110 RG\n1.35 w 1 j"), std::string::npos);
  EXPECT_NE(content.find(" m\n"), std::string::npos);
  PdfPoint c = flats::flat_to_page(placed, {0.5, 0.5});
  std::string rightmost = "0.90 w ";
  append_fixed(rightmost, c.x + 1.6, 2);
  EXPECT_NE(content.find(rightmost + " "), std::string::npos) << content;
}

TEST(CalloutBadge, GoesOutFromTheCentreAndAvoidsOthers) {
  PdfDocument doc = landscape_with_page();
  // Anchor on the centre: out along (1, 0.4), 30 right and 12 up.
  flats::place_callout_badge(doc, 400, 300, 400, 300, "1");
  ASSERT_EQ(doc.placed_badges.size(), 1u);
  EXPECT_DOUBLE_EQ(doc.placed_badges[0].x, 430);
  EXPECT_DOUBLE_EQ(doc.placed_badges[0].y, 312);
  EXPECT_EQ(doc.pages.back().content,
            "1.000 0.353 0.212 RG\n"
            "0.90 w 1 J 430.00 312.00 m 400.00 300.00 l S\n"
            "1.000 0.353 0.212 rg\n"
            "402.30 300.00 m 402.30 301.27 401.27 302.30 400.00 302.30 c 398.73 302.30 397.70 "
            "301.27 397.70 300.00 c 397.70 298.73 398.73 297.70 400.00 297.70 c 401.27 297.70 "
            "402.30 298.73 402.30 300.00 c f\n"
            "0.071 0.082 0.110 rg\n"
            "438.00 312.00 m 438.00 316.42 434.42 320.00 430.00 320.00 c 425.58 320.00 422.00 "
            "316.42 422.00 312.00 c 422.00 307.58 425.58 304.00 430.00 304.00 c 434.42 304.00 "
            "438.00 307.58 438.00 312.00 c f\n"
            "BT /F2 8.0 Tf 1.000 1.000 1.000 rg 0.00 Tc 1 0 0 1 427.73 309.10 Tm (1) Tj ET\n");

  // The same anchor and centre again: pointing right, each step is 23 long
  // (17 sideways, 6 up).
  PdfDocument right = landscape_with_page();
  for (const char* label : {"1", "2", "3"})
    flats::place_callout_badge(right, 400, 300, 370, 300, label);
  EXPECT_DOUBLE_EQ(right.placed_badges[0].y, 300);
  EXPECT_DOUBLE_EQ(right.placed_badges[1].y, 300 + 23);
  EXPECT_DOUBLE_EQ(right.placed_badges[2].y, 300 + 46);

  // Pointing left the step is only 11: two moves to clear a neighbour.
  PdfDocument left = landscape_with_page();
  flats::place_callout_badge(left, 400, 300, 430, 300, "1");
  flats::place_callout_badge(left, 400, 300, 430, 300, "2");
  EXPECT_DOUBLE_EQ(left.placed_badges[1].y, 300 - 22);

  // Six moves at most: a badge still crowded after them is drawn where it is.
  PdfDocument crowded = landscape_with_page();
  for (int i = 0; i < 80; ++i) crowded.placed_badges.push_back({370, 300.0 - i});
  flats::place_callout_badge(crowded, 400, 300, 430, 300, "9");
  EXPECT_DOUBLE_EQ(crowded.placed_badges.back().y, 300 - 6 * 11);

  // Held inside the margins and below the header; a long label gets radius 10.
  PdfDocument edge = landscape_with_page();
  flats::place_callout_badge(edge, 835, 590, 400, 300, "A12");
  EXPECT_DOUBLE_EQ(edge.placed_badges[0].x, 841.89 - 40 - 10);
  EXPECT_DOUBLE_EQ(edge.placed_badges[0].y, 595.28 - 96);
  EXPECT_NE(edge.pages.back().content.find("801.89 499.28 m"), std::string::npos);
  // Two characters, three bytes: radius 10.
  PdfDocument bytes = landscape_with_page();
  flats::place_callout_badge(bytes, 400, 300, 400, 300, "\u00e92");
  EXPECT_NE(bytes.pages.back().content.find("440.00 312.00 m"), std::string::npos);
}

TEST(MeasureLine, ArrowheadsAndAMovedDiscOnShortLines) {
  PdfDocument doc = landscape_with_page();
  flats::draw_measure_line(doc, 100, 100, 200, 100, "C1");
  const std::string long_line = doc.pages.back().content;
  EXPECT_EQ(long_line.rfind("1.000 0.353 0.212 RG\n0.95 w 1 J 100.00 100.00 m 200.00 100.00 l S\n"
                            "1.000 0.353 0.212 rg\n"
                            "100.00 100.00 m\n107.00 102.60 l\n107.00 97.40 l\nh f\n"
                            "200.00 100.00 m\n193.00 102.60 l\n193.00 97.40 l\nh f\n",
                            0),
            0u);
  EXPECT_NE(long_line.find("158.00 100.00 m"), std::string::npos);  // disc at the middle

  doc = landscape_with_page();
  flats::draw_measure_line(doc, 100, 100, 130, 100, "C1");
  EXPECT_NE(doc.pages.back().content.find("123.00 113.00 m"), std::string::npos);  // 13 to the left
  doc = landscape_with_page();
  flats::draw_measure_line(doc, 100, 100, 100, 100,
                           "0");  // zero length still draws, disc at the point
  EXPECT_NE(doc.pages.back().content.find("108.00 100.00 m"), std::string::npos);
}

}  // namespace
}  // namespace loomaris::pdf
