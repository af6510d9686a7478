// Tables: header band, row heights, zebra and highlight, alignment, page
// breaks with the header repeated, and rows taller than a page split.
#include <gtest/gtest.h>

#include <sstream>

#include "pdf/table.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::pdf {
namespace {

const PdfImageTable kNoImages;
const PdfImageNames kNoNames;

PdfDocument landscape_with_page() {
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  begin_pdf_page(doc, "5 \u00b7 Graded Measurements", "Graded Measurements", "", false);
  return doc;
}

// The text objects of a page: position, font, colour and string.
struct TextRun {
  double x = 0;
  double y = 0;
  std::string font;
  std::string colour;
  std::string text;
};

std::vector<TextRun> text_runs(const std::string& content) {
  std::vector<TextRun> runs;
  std::istringstream lines(content);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("BT ", 0) != 0) continue;
    TextRun run;
    std::istringstream t(line);
    std::string bt, size, tf, r, g, b, rg, tc, tcw, a, bb, c, d;
    t >> bt >> run.font >> size >> tf >> r >> g >> b >> rg >> tc >> tcw >> a >> bb >> c >> d >>
        run.x >> run.y;
    run.colour = r + " " + g + " " + b;
    size_t open = line.find(" Tm (") + 5;
    run.text = line.substr(open, line.rfind(") Tj ET") - open);
    runs.push_back(run);
  }
  return runs;
}

size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

const std::vector<TableColumn> kColumns = {
    {120, ColumnAlign::Left}, {80, ColumnAlign::Center}, {80, ColumnAlign::Right}};

TEST(Table, RowHeightsAndHeaderBand) {
  PdfDocument doc = landscape_with_page();
  TableStyle style;
  double y =
      draw_table_at(doc, 40, 400, kColumns, {"Code", "Size", "Value"}, {{"A", "M", "1"}}, style);
  EXPECT_NEAR(y, 400 - 24 - (1.34 * 8.5 + 9), 1e-9);  // a one-line row is 20.39 high
  EXPECT_DOUBLE_EQ(doc.cursor_y, y);
  style.min_row_height = 24;
  EXPECT_DOUBLE_EQ(draw_table_at(doc, 40, 400, kColumns, {}, {{"A"}}, style), 400 - 24 - 24);

  // A header that needs two lines makes the whole band 34 high.
  doc = landscape_with_page();
  y = draw_table_at(doc, 40, 400, kColumns, {"Code", "Point of measure", "Value"}, {},
                    TableStyle{});
  EXPECT_DOUBLE_EQ(y, 400 - 34);
  std::string band = doc.pages.back().content;
  EXPECT_EQ(band.rfind("0.071 0.082 0.110 rg\n", 0), 0u);
  EXPECT_NE(band.find("40.00 366.00 280.00 7.00 re f"), std::string::npos);
  auto runs = text_runs(band);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "CODE");
  EXPECT_EQ(runs[0].colour, "1.000 1.000 1.000");
  EXPECT_DOUBLE_EQ(runs[0].x, 50);
  EXPECT_NEAR(runs[0].y, 400 - 7.5 - (34 - 9.5) / 2, 0.005);
  EXPECT_EQ(runs[1].text, "POINT OF");
  EXPECT_EQ(runs[2].text, "MEASURE");
  EXPECT_NEAR(runs[1].y - runs[2].y, 9.5, 0.011);
  // Right alignment counts 0.75 pt per gap between the label's characters.
  double w = measure_text_width("VALUE", true, 7.5) + 4 * 0.75;
  EXPECT_NEAR(runs[3].x, 40 + 200 + 80 - 10 - w, 0.005);
}

TEST(Table, CellsZebraHighlightAndAlignment) {
  PdfDocument doc = landscape_with_page();
  TableStyle style;
  style.highlight_column = 1;
  style.bold_columns = {2};
  std::vector<TableRow> rows = {
      {"Chest\nflat", "52", "1.5"}, {"Waist", "44"}, {"Hem", "50", "2", "x"}};
  draw_table_at(doc, 40, 400, kColumns, {"A", "B", "C"}, rows, style);
  const std::string& content = doc.pages.back().content;
  EXPECT_EQ(count(content, "0.965 0.953 0.925 rg"), 2u);  // rows 1 and 3
  EXPECT_EQ(count(content, "1.000 0.914 0.890 rg"), 3u);  // the highlight in every row
  EXPECT_EQ(count(content, "0.867 0.847 0.800 RG\n0.50 w 1 J"), 3u);

  auto runs = text_runs(content);
  auto find = [&](const std::string& text) {
    for (const auto& run : runs) {
      if (run.text == text) return run;
    }
    ADD_FAILURE() << text;
    return TextRun{};
  };
  TextRun chest = find("Chest");
  TextRun flat = find("flat");
  EXPECT_EQ(chest.font, "/F2");
  EXPECT_EQ(chest.colour, "0.071 0.082 0.110");
  EXPECT_EQ(flat.font, "/F1");
  EXPECT_EQ(flat.colour, "0.439 0.443 0.463");
  EXPECT_NEAR(chest.y - flat.y, 1.34 * 8.5, 0.011);
  EXPECT_NEAR(chest.y, 400 - 24 - 8.5 - 4.5, 0.005);
  EXPECT_EQ(find("52").font, "/F1");
  EXPECT_NEAR(find("52").x, 40 + 120 + 40 - measure_text_width("52", false, 8.5) / 2, 0.005);
  TextRun right = find("1.5");
  EXPECT_EQ(right.font, "/F2");  // a listed bold column
  EXPECT_NEAR(right.x, 40 + 280 - 10 - measure_text_width("1.5", true, 8.5), 0.005);
  EXPECT_EQ(content.find("(x)"), std::string::npos);  // surplus cells are dropped

  // A highlight index past the last column draws none.
  doc = landscape_with_page();
  style.highlight_column = 7;
  draw_table_at(doc, 40, 400, kColumns, {}, rows, style);
  EXPECT_EQ(count(doc.pages.back().content, "1.000 0.914 0.890 rg"), 0u);
}

TEST(Table, PageBreaksRepeatTheHeaderAndKeepTheZebra) {
  PdfDocument doc = landscape_with_page();
  // Less than the band and 20 pt above the limit: the table starts on a new page.
  draw_table_at(doc, 40, 58 + 24 + 19, kColumns, {"Code"}, {{"A"}}, TableStyle{});
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_EQ(doc.pages[0].content, "");
  EXPECT_EQ(doc.pages[1].title, "Graded Measurements (continued)");

  doc = landscape_with_page();
  std::vector<TableRow> rows;
  for (int i = 0; i < 40; ++i) rows.push_back({"R" + std::to_string(i), "", ""});
  double y = draw_table_at(doc, 40, 487.28, kColumns, {"Code"}, rows, TableStyle{});
  ASSERT_EQ(doc.pages.size(), 3u);
  size_t shaded = 0;
  for (const PdfPage& page : doc.pages) {
    EXPECT_EQ(count(page.content, "(CODE)"), 1u);
    shaded += count(page.content, "0.965 0.953 0.925 rg");
    for (const auto& run : text_runs(page.content)) EXPECT_GE(run.y, 58);
  }
  EXPECT_EQ(shaded, 20u);  // every other row, across the breaks
  // Rows per page: (487.28 - 24 - 58) / 20.39 = 19.
  EXPECT_NE(doc.pages[1].content.find("(R19)"), std::string::npos);
  EXPECT_EQ(doc.pages[0].content.find("(R19)"), std::string::npos);
  EXPECT_NEAR(y, 487.28 - 24 - 2 * 20.39, 1e-9);
}

TEST(Table, ARowTallerThanAPageIsSplitAcrossPages) {
  PdfDocument doc = landscape_with_page();
  std::string tall;
  for (int i = 0; i < 80; ++i) tall += "line" + std::to_string(i) + "\n";
  tall += "end";
  draw_table_at(doc, 40, 300, kColumns, {"Code", "Notes"}, {{"before"}, {"POM-7", tall}, {"after"}},
                TableStyle{});
  // The tall row moves to a fresh page, then goes on page by page with the header above it.
  ASSERT_EQ(doc.pages.size(), 4u);
  std::vector<std::string> seen;
  for (size_t p = 0; p < doc.pages.size(); ++p) {
    const std::string& content = doc.pages[p].content;
    EXPECT_EQ(count(content, "(CODE)"), 1u) << p;
    for (const auto& run : text_runs(content)) {
      EXPECT_GE(run.y, 58) << run.text;
      if (run.text.rfind("line", 0) == 0 || run.text == "end") seen.push_back(run.text);
    }
    // Each part of the row has its rule, and every part is shaded like its row (row 2: not).
    if (p >= 1) {
      EXPECT_EQ(count(content, "0.965 0.953 0.925 rg"), p == 3 ? 1u : 0u);
    }
  }
  ASSERT_EQ(seen.size(), 81u);
  for (int i = 0; i < 80; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], "line" + std::to_string(i));
  EXPECT_EQ(seen.back(), "end");
  // The first line of the row's cell stays ink, the others grey (runs 0-2 are
  // the header band, the third label empty).
  auto runs = text_runs(doc.pages[1].content);
  EXPECT_EQ(runs[3].text, "POM-7");
  EXPECT_EQ(runs[4].text, "line0");
  EXPECT_EQ(runs[4].colour, "0.071 0.082 0.110");
  EXPECT_EQ(text_runs(doc.pages[2].content)[3].colour, "0.439 0.443 0.463");
  EXPECT_NE(doc.pages[3].content.find("(after)"), std::string::npos);
  EXPECT_GE(doc.cursor_y, 58);
}

TEST(Table, RelativeWidthsScaleToTheContentWidth) {
  PdfDocument doc = landscape_with_page();
  draw_table(doc, {{1}, {3}}, {"A", "B"}, {{"x", "y"}}, 8.5);
  EXPECT_NEAR(doc.cursor_y, 487.28 - 24 - 20.39 - 6, 1e-9);
  auto runs = text_runs(doc.pages.back().content);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_NEAR(runs[1].x, 40 + 761.89 / 4 + 10, 0.005);

  doc = landscape_with_page();
  draw_table(doc, {{0}, {0}}, {"A", "B"}, {}, 0);  // widths stay 0, size falls back to 8.5
  EXPECT_NE(doc.pages.back().content.find("40.00 463.28 0.00 7.00 re f"), std::string::npos);
}

}  // namespace
}  // namespace loomaris::pdf
