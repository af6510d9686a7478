// The page canvas: pages and continuation pages, the operator text of the
// primitives, blocks and image placement.
#include <gtest/gtest.h>

#include "base/core_error.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::pdf {
namespace {

// Shared by the tests that place no picture; the image test builds its own tables.
const PdfImageTable kNoImages;
const PdfImageNames kNoNames;

// Opening a page writes nothing into its content, so tests start over by assigning a new document
// and can then compare the whole operator text.
PdfDocument landscape_with_page() {
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  begin_pdf_page(doc, "2 \u00b7 Style Overview", "Style Overview", "LM-01  |  Panjabi", false);
  return doc;
}

// Reads the last page only, so after a page break the earlier text is out of sight. The document
// must have a page, since back() on an empty vector is undefined.
std::string content(PdfDocument& doc) {
  return doc.pages.back().content;
}

// Splits at line feeds and drops them. Text after the last line feed would not be in the result,
// so the check on start catches it: for "a\nb\n" start ends at 4, the full size.
std::vector<std::string> content_lines(PdfDocument& doc) {
  std::vector<std::string> lines;
  std::string text = content(doc);
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  EXPECT_EQ(start, text.size()) << "every operator line ends with a line feed";
  return lines;
}

TEST(Pages, GeometryAndFirstCursor) {
  PdfDocument landscape = a4_landscape_document(kNoImages, kNoNames);
  // The landscape document has its cursor before any page is begun: 487.28 is 108 pt below the top
  // of a 595.28 pt high sheet. The content width is 841.89 less a 40 pt margin on each side.
  EXPECT_DOUBLE_EQ(landscape.cursor_y, 487.28);
  EXPECT_DOUBLE_EQ(bottom_limit(landscape), 58);
  EXPECT_DOUBLE_EQ(content_width(landscape), 761.89);
  PdfDocument portrait = a4_portrait_document(kNoImages, kNoNames);
  begin_pdf_page(portrait, "", "Invoice", "", false);
  EXPECT_DOUBLE_EQ(portrait.cursor_y, 783.89);
  EXPECT_DOUBLE_EQ(bottom_limit(portrait), 66);
  EXPECT_DOUBLE_EQ(portrait.margin, 36);
  // Width equal to height gets the landscape cursor and limit, and the cursor stays at 487.28
  // although this page is only 500 pt high.
  PdfDocument square = landscape;
  square.page_width = square.page_height = 500;
  begin_pdf_page(square, "", "", "", false);
  EXPECT_DOUBLE_EQ(square.cursor_y, 487.28);
  EXPECT_DOUBLE_EQ(bottom_limit(square), 58);
}

TEST(Pages, ContinuationCarriesTheSuffixOnce) {
  PdfDocument doc = landscape_with_page();
  // Badges, row counter and cursor are set to used-up values first, so the checks below prove that
  // a new page resets them.
  doc.placed_badges.push_back({1, 2});
  doc.row_index = 3;
  doc.cursor_y = 100;
  begin_continuation_page(doc);
  // The second call starts from a title that already ends in the suffix and must not add another.
  // The subtitle is carried over without one.
  begin_continuation_page(doc);
  ASSERT_EQ(doc.pages.size(), 3u);
  const PdfPage& page = doc.pages.back();
  EXPECT_EQ(page.section_label, "2 \u00b7 Style Overview (continued)");
  EXPECT_EQ(page.title, "Style Overview (continued)");
  EXPECT_EQ(page.subtitle, "LM-01  |  Panjabi");
  EXPECT_FALSE(page.cover);
  EXPECT_DOUBLE_EQ(page.width, 841.89);
  EXPECT_TRUE(doc.placed_badges.empty());
  EXPECT_EQ(doc.row_index, 0u);
  EXPECT_DOUBLE_EQ(doc.cursor_y, 487.28);

  // With no page to continue, one is still opened: the empty title becomes the suffix alone, with
  // its leading space.
  PdfDocument empty = a4_landscape_document(kNoImages, kNoNames);
  begin_continuation_page(empty);
  EXPECT_EQ(empty.pages.back().title, " (continued)");
  EXPECT_EQ(empty.pages.back().subtitle, "");
}

TEST(Pages, DrawingWithoutAPageIsAnErrorNotAnAbort) {
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  // EXPECT_THROW checks only the exception's type, so the error is caught by hand to read its
  // kind.
  try {
    fill_rect(doc, 0, 0, 1, 1);
    FAIL() << "no error";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.kind(), CoreErrorKind::Io);
  }
  EXPECT_THROW(draw_text(doc, 0, 0, PdfFontId::Regular, 9, INK, "x", 0), CoreError);
}

TEST(Primitives, OperatorTextHasFixedNumberForms) {
  PdfDocument doc = landscape_with_page();
  // Empty text measures 0 wide but still writes a complete text object. Sizes print with one
  // decimal, colours with three, and coordinates and spacing with two.
  EXPECT_EQ(draw_text(doc, 40, 100, PdfFontId::Regular, 9, INK, "", 0), 0);
  EXPECT_EQ(content(doc),
            "BT /F1 9.0 Tf 0.071 0.082 0.110 rg 0.00 Tc 1 0 0 1 40.00 100.00 Tm () Tj ET\n");

  doc = landscape_with_page();
  // The last argument is letter spacing as a share of the font size: 0.12 × 9.5 = 1.14 Tc. The
  // returned width leaves that spacing out, as the comparison with the plain measurement shows.
  // Parentheses and backslashes are escaped because they delimit a PDF string.
  double w = draw_text(doc, -3.5, 0.005, PdfFontId::Bold, 9.5, INK, "a(b)\\c > ?", 0.12);
  EXPECT_DOUBLE_EQ(w, measure_text_width("a(b)\\c > ?", true, 9.5));
  EXPECT_EQ(
      content(doc),
      "BT /F2 9.5 Tf 0.071 0.082 0.110 rg 1.14 Tc 1 0 0 1 -3.50 0.01 Tm (a\\(b\\)\\\\c > ?) Tj "
      "ET\n");
  // An arrow or a Bengali letter is no longer printed ">" or "?": the text
  // goes to the embedded fonts, in the same kind of text object.
  doc = landscape_with_page();
  w = draw_text(doc, -3.5, 0.005, PdfFontId::Bold, 9.5, INK, "a(b)\\c \u2192 \u0985", 0.12);
  EXPECT_DOUBLE_EQ(w, measure_text_width("a(b)\\c \u2192 \u0985", true, 9.5));
  // rfind with position 0 can match only at the start, so this is a prefix check; the glyph data
  // after the bracket is left open.
  EXPECT_EQ(
      content(doc).rfind("BT 0.071 0.082 0.110 rg 1.14 Tc 1 0 0 1 -3.50 0.01 Tm /F4 9.5 Tf [", 0),
      0u)
      << content(doc);
  // The font changes from F4 to F5 inside one text object, and both faces are recorded on the
  // document. The absence of any "(" shows that no part was written as a literal string.
  EXPECT_NE(content(doc).find(" ] TJ /F5 9.5 Tf ["), std::string::npos) << content(doc);
  EXPECT_EQ(content(doc).find('('), std::string::npos) << content(doc);
  EXPECT_EQ(doc.fonts.faces.size(), 2u);

  doc = landscape_with_page();
  set_fill_colour(doc, ACCENT);
  set_stroke_colour(doc, RULE);
  fill_rect(doc, 1, 2, 3, 4);
  stroke_line(doc, 0, 0, 10, 10, 0.5);
  // The dash pattern is graphics state that would carry over to later strokes, so the line ends by
  // setting it back to solid with "[] 0 d".
  stroke_dashed_line(doc, 1, 1, 2, 2);
  EXPECT_EQ(content(doc),
            "1.000 0.353 0.212 rg\n"
            "0.867 0.847 0.800 RG\n"
            "1.00 2.00 3.00 4.00 re f\n"
            "0.50 w 1 J 0.00 0.00 m 10.00 10.00 l S\n"
            "[3 2] 0 d 0.60 w 1.00 1.00 m 2.00 2.00 l S [] 0 d\n");
}

TEST(Primitives, PolygonsPolylinesAndCircles) {
  PdfDocument doc = landscape_with_page();
  // Two points make no area and one point makes no line, so both calls write nothing at all, not
  // even the dash operator.
  fill_polygon(doc, {{0, 0}, {1, 1}});
  stroke_polyline(doc, {{5, 5}}, PathClose::Closed, LineDash::Dashed, 1);
  EXPECT_EQ(content(doc), "");
  fill_polygon(doc, {{0, 0}, {10, 0}, {5, 8}});
  EXPECT_EQ(content_lines(doc),
            (std::vector<std::string>{"0.00 0.00 m", "10.00 0.00 l", "5.00 8.00 l", "h f"}));

  doc = landscape_with_page();
  stroke_polyline(doc, {{0, 0}, {10, 0}}, PathClose::Closed, LineDash::Dashed, 0.7);
  EXPECT_EQ(content(doc), "[3 2] 0 d\n0.70 w 1 j 0.00 0.00 m\n10.00 0.00 l\nh\nS\n[] 0 d\n");

  doc = landscape_with_page();
  // Each circle is four Bézier curves, counter-clockwise from the rightmost point. The control
  // points lie about 0.5523 of the radius along the tangent: 5.52 for radius 10, hence 55.52 and
  // 94.48, and 1.10 for radius 2. The filled circle sets its own colour, while the stroked one
  // writes only its line width and uses the stroke colour in force.
  fill_circle(doc, 100, 50, 10, ACCENT);
  stroke_circle(doc, 0, 0, 2, 0.9);
  EXPECT_EQ(content(doc),
            "1.000 0.353 0.212 rg\n"
            "110.00 50.00 m 110.00 55.52 105.52 60.00 100.00 60.00 c 94.48 60.00 90.00 55.52 "
            "90.00 50.00 c 90.00 44.48 94.48 40.00 100.00 40.00 c 105.52 40.00 110.00 44.48 "
            "110.00 50.00 c f\n"
            "0.90 w 2.00 0.00 m 2.00 1.10 1.10 2.00 0.00 2.00 c -1.10 2.00 -2.00 1.10 -2.00 0.00 c "
            "-2.00 -1.10 -1.10 -2.00 0.00 -2.00 c 1.10 -2.00 2.00 -1.10 2.00 0.00 c S\n");
}

TEST(Primitives, RoundedRectangleRadiusIsHeld) {
  PdfDocument doc = landscape_with_page();
  // Half the shorter side is the limit, here 10 / 2 = 5; a larger radius would make the corners
  // overlap. The path ends at "h" with no paint operator, which leaves filling or stroking to the
  // caller.
  rounded_rect_path(doc, 0, 0, 100, 10, 20);  // radius held to 5
  EXPECT_EQ(content(doc),
            "5.00 0.00 m 95.00 0.00 l 97.76 0.00 100.00 2.24 100.00 5.00 c 100.00 5.00 l 100.00 "
            "7.76 97.76 10.00 95.00 10.00 c 5.00 10.00 l 2.24 10.00 0.00 7.76 0.00 5.00 c 0.00 "
            "5.00 l 0.00 2.24 2.24 0.00 5.00 0.00 c h\n");
  doc = landscape_with_page();
  // A negative radius is held to 0. The corner curves are still written, but all their points fall
  // on the corner itself.
  rounded_rect_path(doc, 0, 0, 4, 4, -3);  // square corners
  EXPECT_EQ(content(doc),
            "0.00 0.00 m 4.00 0.00 l 4.00 0.00 4.00 0.00 4.00 0.00 c 4.00 4.00 l 4.00 4.00 4.00 "
            "4.00 4.00 4.00 c 0.00 4.00 l 0.00 4.00 0.00 4.00 0.00 4.00 c 0.00 0.00 l 0.00 0.00 "
            "0.00 0.00 0.00 0.00 c h\n");
}

TEST(Blocks, HeadingPanelAndWrappedText) {
  PdfDocument doc = landscape_with_page();
  // The heading takes 24 pt from its top edge at 400: a 14 pt bar down to 386, with the text 12 pt
  // to the right of the bar's left edge. Upper-casing can lengthen the text, as ß becomes SS.
  EXPECT_DOUBLE_EQ(draw_section_heading(doc, 40, 400, "Stra\u00dfe"), 376);
  EXPECT_EQ(content_lines(doc), (std::vector<std::string>{
                                    "1.000 0.353 0.212 rg",
                                    "40.00 386.00 4.00 14.00 re f",
                                    "BT /F2 9.5 Tf 0.071 0.082 0.110 rg 1.14 Tc 1 0 0 1 52.00 "
                                    "388.50 Tm (STRASSE) Tj ET",
                                }));

  doc = landscape_with_page();
  // Without a border colour the panel's path is only filled; with one, "B" fills and strokes it in
  // a single step.
  draw_panel(doc, 40, 300, 200, 50, PANEL, std::nullopt);
  EXPECT_EQ(content_lines(doc).back(), "f");
  draw_panel(doc, 40, 300, 200, 50, PANEL, RULE);
  auto lines = content_lines(doc);
  EXPECT_EQ(lines[lines.size() - 2], "0.867 0.847 0.800 RG");
  EXPECT_EQ(lines.back(), "0.75 w B");

  doc = landscape_with_page();
  // The box is wide enough that only the line feed breaks the text. The first baseline lies one
  // font size below the top, at 290, and each line takes 1.42 × 10 = 14.2 pt, so the returned y is
  // below the last line.
  double y = draw_wrapped_text(doc, 40, 300, 1000, "one\ntwo", PdfFontId::Regular, 10, INK);
  EXPECT_DOUBLE_EQ(y, 300 - 2 * 14.2);
  EXPECT_NE(content(doc).find("40.00 290.00 Tm (one)"), std::string::npos);
  EXPECT_NE(content(doc).find("40.00 275.80 Tm (two)"), std::string::npos);
}

TEST(Blocks, LabelValueRowsShadeOddRowsAndGrowWithTheirLines) {
  PdfDocument doc = landscape_with_page();
  // The value has no space to break at, so it has to be split inside the word. Its second line
  // adds 10 pt to the usual 24 pt row, which puts the row edges at 376, 342 and 318.
  std::string long_value(30, 'W');  // two lines in a 300 pt box
  double y = draw_label_value_rows(doc, 40, 400, 300, 120,
                                   {{"Code", "LM-01"}, {"Fabric", long_value}, {"Fit", "Relaxed"}});
  EXPECT_DOUBLE_EQ(y, 400 - 24 - 34 - 24);
  std::string text = content(doc);
  EXPECT_NE(text.find("40.00 376.00 300.00 24.00 re f"), std::string::npos);  // row 1
  EXPECT_EQ(text.find("40.00 342.00 300.00 34.00 re f"), std::string::npos);  // row 2 plain
  EXPECT_NE(text.find("40.00 318.00 300.00 24.00 re f"), std::string::npos);  // row 3
  EXPECT_NE(text.find("(CODE)"), std::string::npos);

  // The document-wide row: zebra by the page's counter, onto a new page when full.
  doc = landscape_with_page();
  // A 24 pt row from 70 would end at 46, under the limit of 58, so it moves to a new page. The
  // counter starts again at 0 there, which is why the row is shaded and the counter ends at 1.
  doc.cursor_y = 70;
  draw_label_value_row(doc, "Season", "SS25");
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_NE(content(doc).find("40.00 463.28 761.89 24.00 re f"), std::string::npos);
  EXPECT_EQ(doc.row_index, 1u);
  EXPECT_DOUBLE_EQ(doc.cursor_y, 487.28 - 24);
}

TEST(Blocks, ParagraphBreaksBeforeTheLineThatWouldPassTheLimit) {
  PdfDocument doc = landscape_with_page();
  // Room for one line of 9 × 1.42 = 12.78 pt and 1 pt more. After "first" the cursor is at 59, so
  // even the blank line has to go to the next page.
  doc.cursor_y = 58 + 12.78 + 1;
  draw_paragraph(doc, "first\n\nthird");
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_NE(doc.pages[0].content.find("(first)"), std::string::npos);
  EXPECT_NE(doc.pages[1].content.find("/F3 9.0 Tf 0.439 0.443 0.463 rg"), std::string::npos);
  EXPECT_NE(doc.pages[1].content.find("(third)"), std::string::npos);
  EXPECT_DOUBLE_EQ(doc.cursor_y, 487.28 - 2 * 12.78);  // the blank line takes its room too
}

TEST(Blocks, NotesPanelMovesToAFreshPageWhenShort) {
  PdfDocument doc = landscape_with_page();
  // A panel without notes still draws its heading and leaves the cursor at 72, only 14 pt above
  // the limit, which sets up the page break of the next call.
  draw_notes_panel(doc, 120, {});
  EXPECT_EQ(doc.pages.size(), 1u);
  EXPECT_DOUBLE_EQ(doc.cursor_y, 72);
  EXPECT_NE(content(doc).find("(NOTES)"), std::string::npos);
  draw_notes_panel(doc, 100, {"Wash before cutting.", "Press seams open."});
  ASSERT_EQ(doc.pages.size(), 2u);
  // The 100 pt asked for decides whether the panel fits, not how far the cursor moves: two
  // one-line notes take 48 + 2 × 16.7 = 81.4 pt, leaving it at 405.88.
  EXPECT_DOUBLE_EQ(doc.cursor_y, 487.28 - (48 + 2 * (11.7 + 5)));
}

TEST(Images, FittedCentredAndNeverEnlarged) {
  PdfImageTable images;
  // The data is a single letter, no real picture: placing an image needs only the pixel sizes held
  // in the table.
  images[5] = PdfImage{PdfImageKind::JpegRgb, "x", 2000, 1000};
  images[9] = PdfImage{PdfImageKind::FlateRgb, "x", 100, 50};
  images[12] = PdfImage{PdfImageKind::JpegGray, "x", 10, 10};
  PdfImageNames names = {{5, "Im1"}, {9, "Im2"}};
  PdfDocument doc = a4_landscape_document(images, names);
  begin_pdf_page(doc, "", "", "", false);

  // The y argument is the top of the box, while the result's y is the image's bottom edge. The
  // scale is 300 / 2000 = 0.15, giving 300 × 150; centred in a box from 200 to 500, the image
  // starts at 275.
  auto big = draw_image_fitted(doc, 5, 100, 500, 300, 300);
  ASSERT_TRUE(big);
  EXPECT_DOUBLE_EQ(big->width, 300);
  EXPECT_DOUBLE_EQ(big->height, 150);
  EXPECT_DOUBLE_EQ(big->x, 100);
  EXPECT_DOUBLE_EQ(big->y, 500 - 225);
  // This image is smaller than the box, so it keeps 100 × 50 and is centred both ways: x is 100 +
  // (300 − 100) / 2 = 200.
  auto small = draw_image_fitted(doc, 9, 100, 500, 300, 300);
  ASSERT_TRUE(small);
  EXPECT_DOUBLE_EQ(small->width, 100);
  EXPECT_DOUBLE_EQ(small->x, 200);
  EXPECT_DOUBLE_EQ(small->y, 500 - 175);
  EXPECT_EQ(content(doc),
            "q 300.00 0 0 150.00 100.00 275.00 cm /Im1 Do Q\n"
            "q 100.00 0 0 50.00 200.00 325.00 cm /Im2 Do Q\n");
  // Loaded but unnamed: placed, not drawn. Not loaded: nothing at all.
  EXPECT_TRUE(draw_image_fitted(doc, 12, 0, 100, 50, 50));
  EXPECT_FALSE(draw_image_fitted(doc, 77, 0, 100, 50, 50));
  // Still the two lines from the named images, so neither of the last two calls wrote an operator.
  EXPECT_EQ(content_lines(doc).size(), 2u);
}

}  // namespace
}  // namespace loomaris::pdf
