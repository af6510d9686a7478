// Whole files: the object layout of the writer, and every written document
// checked with qpdf and poppler (text, fonts, images, rendering), with the
// inflated content of small pages compared against golden files.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "flats/flat_drawing.hpp"
#include "flats/marks.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/file_writer.hpp"
#include "pdf/number_format.hpp"
#include "pdf/table.hpp"
#include "pdf_test_support.hpp"

namespace loomaris::pdf {
namespace {

using test::quoted;
using test::run_tool;

// Builds PDF documents with the drawing and table functions, turns them into bytes and checks
// those bytes both as text and through outside tools. The tests make a document, open a page, draw
// on it and pass it to the writer; some skip the drawing and give the writer raw page streams. The
// fixture saves the result in its temporary folder, has qpdf and poppler accept it, and returns
// the path for closer checks. Two helper pages feed the golden comparisons, so a change in what
// they draw also changes the golden text.
class PdfFiles : public ::testing::Test {
 protected:
  // Writes the file and runs the checks every document must pass.
  std::filesystem::path write_and_check(const std::string& name, const std::string& file) {
    std::filesystem::path path = dir_.path() / name;
    test::write_file(path, file);
    test::ToolRun check = run_tool("qpdf --check " + quoted(path));
    // These are EXPECT checks because gtest's ASSERT macros compile only in functions that return
    // void, and this one returns the path. A broken file therefore still goes on to the rendering
    // step and reports both results.
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos)
        << check.out;
    EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
    // The last argument is only a prefix: pdftoppm adds the page number and extension, so the
    // images land beside the PDF in the temporary folder.
    test::ToolRun render = run_tool("pdftoppm -r 40 -png " + quoted(path) + " " +
                                    quoted(dir_.path() / (name + "-page")));
    EXPECT_EQ(render.status, 0);
    EXPECT_EQ(render.out, "") << "pdftoppm warned on " << name;
    return path;
  }

  std::string text_of(const std::filesystem::path& path) {
    // With -layout, pdftotext keeps columns side by side on one line, and the final "-" sends the
    // text to standard output.
    return run_tool("pdftotext -layout " + quoted(path) + " -").out;
  }

  loomaris::testing::TempDir dir_;
};

const PdfImageTable kNoImages;
const PdfImageNames kNoNames;

PdfInfo info(std::string title) {
  // Only the title varies. The fixed date string keeps the written bytes the same from one run to
  // the next.
  return PdfInfo{std::move(title), "Tech pack export", "0123456789ab Orvanta PDF v2",
                 "D:20261217093000Z"};
}

// The numbering pinned here is catalog 1, page tree 2, fonts 3 to 5, information 6, then the page
// as 7 and its content as 8. The trailer says /Size 9 because the free entry for object 0 counts
// too.
TEST_F(PdfFiles, OnePageWithoutImagesHasEightObjects) {
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  begin_pdf_page(doc, "", "Page", "", false);
  draw_text(doc, 40, 500, PdfFontId::Regular, 12, INK, "Hello", 0);
  std::string file = write_pdf_document(doc, info("Tech Pack v1"));
  write_and_check("one.pdf", file);

  EXPECT_EQ(file.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  EXPECT_EQ(file.substr(15, 8), "1 0 obj\n");
  for (const char* part :
       {"<< /Type /Pages /Kids [7 0 R] /Count 1 >>",
        "/MediaBox [0 0 841.89 595.28] /Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >> "
        "/Contents 8 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique /Encoding /WinAnsiEncoding >>",
        "trailer\n<< /Size 9 /Root 1 0 R /Info 6 0 R >>\nstartxref\n"}) {
    EXPECT_NE(file.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");

  // Every entry of the cross-reference table points at its object's number line.
  size_t xref = file.rfind("xref\n0 9\n0000000000 65535 f \n");
  // Must stop the test on failure, since the entry positions below are all computed from this
  // offset.
  ASSERT_NE(xref, std::string::npos);
  EXPECT_NE(file.find("startxref\n" + std::to_string(xref) + "\n"), std::string::npos);
  for (int object = 1; object <= 8; ++object) {
    // The 29 bytes skipped are "xref\n" (5), "0 9\n" (4) and the 20-byte entry of object 0. Object
    // 3, for example, is read at xref + 69.
    std::string entry = file.substr(xref + 29 + 20 * static_cast<size_t>(object - 1), 20);
    // An entry is a ten-digit offset followed by exactly these ten characters. Readers find
    // entries by multiplying by 20, so a missing blank before the line end would shift all later
    // ones.
    ASSERT_EQ(entry.substr(10), " 00000 n \n");
    size_t offset = std::stoul(entry.substr(0, 10));
    // The 6 is the length of " 0 obj". Comparing at the exact offset catches an entry that is off
    // by even one byte.
    EXPECT_EQ(file.substr(offset, std::to_string(object).size() + 6),
              std::to_string(object) + " 0 obj")
        << object;
  }

  // Author, creator and producer are the product's; texts are UTF-16 hexadecimal.
  EXPECT_NE(file.find("/Author <FEFF004C006F006F006D0061007200690073>"), std::string::npos);
  EXPECT_NE(file.find("/CreationDate (D:20261217093000Z) >>"), std::string::npos);
  test::ToolRun meta = run_tool("pdfinfo " + quoted(dir_.path() / "one.pdf"));
  EXPECT_NE(meta.out.find("Producer:        Loomaris core \u00b7 Orvanta PDF v2"),
            std::string::npos)
      << meta.out;
  EXPECT_NE(meta.out.find("Title:           Tech Pack v1"), std::string::npos);
}

TEST_F(PdfFiles, InformationTextsAndEmptyDocuments) {
  EXPECT_EQ(pdf_text_string_hex(""), "<FEFF>");
  // The last character lies above U+FFFF and needs a surrogate pair: 1F600 less 10000 is F600,
  // whose upper ten bits give D83D and lower ten DE00. The byte order mark is written even for an
  // empty text, as the line before shows.
  EXPECT_EQ(pdf_text_string_hex("A\u2014\u0995\U0001F600"), "<FEFF004120140995D83DDE00>");

  // No pages: an empty page tree, the objects end with the information.
  std::string file = write_pdf_file({}, {}, {}, info(""));
  EXPECT_NE(file.find("<< /Type /Pages /Kids [] /Count 0 >>"), std::string::npos);
  // Six fixed objects plus entry 0 make 7.
  EXPECT_NE(file.find("/Size 7 "), std::string::npos);

  // A title outside Latin-1 comes back exactly.
  file = write_pdf_file({deflate_stream("")}, {}, {},
                        info("LM-01 Panjabi \u2014 \u09b6\u09be\u09a1\u09bc\u09bf"));
  auto path = write_and_check("title.pdf", file);
  test::ToolRun meta = run_tool("pdfinfo " + quoted(path));
  // The title holds U+09A1 followed by U+09BC as two code points, so the match also fails if the
  // pair is replaced by a single composed letter.
  EXPECT_NE(meta.out.find("LM-01 Panjabi \u2014 \u09b6\u09be\u09a1\u09bc\u09bf"), std::string::npos)
      << meta.out;

  // A page without a size entry is A4 landscape; sizes print in their shortest form.
  file = write_pdf_file({deflate_stream(""), deflate_stream("")}, {{600, 800.5}}, {}, info(""));
  EXPECT_NE(file.find("/MediaBox [0 0 600 800.5]"), std::string::npos);
  EXPECT_NE(file.find("/MediaBox [0 0 841.89 595.28]"), std::string::npos);
  write_and_check("sizes.pdf", file);
}

TEST_F(PdfFiles, ImagesAreObjectsSevenOnAndNamedOnEveryPage) {
  // The keys are added as 30, 12, 44 on purpose. Object numbers and names follow the key order, so
  // 12 becomes Im1 and object 7, 30 becomes Im2 and object 8, and 44 becomes Im3 and object 9.
  PdfImageTable images;
  images[30] = load_pdf_image(test::fixture("gray.jpg"));
  images[12] = load_pdf_image(test::fixture("photo_rgb.jpg"));
  // Three by two pixels with four bytes each. The first row has alpha 255, 128 and 0, which covers
  // opaque, half transparent and fully transparent.
  images[44] = load_pdf_image(test::build_png(
      {3,
       2,
       8,
       6,
       0,
       {},
       test::unfiltered_rows({test::bytes({255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}),
                              test::bytes({9, 9, 9, 255, 90, 90, 90, 255, 200, 200, 200, 255})})}));
  PdfImageNames names = name_pdf_images(images);
  PdfDocument doc = a4_landscape_document(images, names);
  begin_pdf_page(doc, "", "Images", "", false);
  draw_image_fitted(doc, 12, 40, 500, 200, 150);
  draw_image_fitted(doc, 30, 260, 500, 200, 150);
  begin_pdf_page(doc, "", "More", "", false);
  draw_image_fitted(doc, 44, 40, 500, 300, 200);
  std::string file = write_pdf_document(doc, info("Images"));
  auto path = write_and_check("images.pdf", file);

  // The plain literals are wrapped in std::string because the elements of a braced list in a
  // range-for must all have one type. With images in objects 7 to 9, the pages move to 10 and 12,
  // each followed by its content stream.
  for (const std::string& part :
       {"7 0 obj\n<< /Type /XObject /Subtype /Image /Width 160 /Height 120 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
            std::to_string(images[12].data.size()) + " >>\nstream\n",
        std::string("8 0 obj\n<< /Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace "
                    "/DeviceGray /BitsPerComponent 8 /Filter /DCTDecode"),
        std::string("9 0 obj\n<< /Type /XObject /Subtype /Image /Width 3 /Height 2 /ColorSpace "
                    "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"),
        std::string("<< /Type /Pages /Kids [10 0 R 12 0 R] /Count 2 >>")}) {
    EXPECT_NE(file.find(part), std::string::npos) << part;
  }
  // Both pages list all three images, although the first draws only two of them and the second
  // only one.
  EXPECT_EQ(test::count_of(file, " /XObject << /Im1 7 0 R /Im2 8 0 R /Im3 9 0 R >>"), 2u);
  EXPECT_NE(file.find(test::fixture("photo_rgb.jpg")), std::string::npos);  // passed through whole

  test::ToolRun list = run_tool("pdfimages -list " + quoted(path));
  // The groups are page, width, height, colour, component count and encoding; the fifth is matched
  // but not used below. Heading lines fail on the leading digits, and a separate mask row would
  // fail on the word "image".
  std::regex row(R"(^\s*(\d+)\s+\d+\s+image\s+(\d+)\s+(\d+)\s+(\w+)\s+(\d)\s+8\s+(\w+))");
  std::vector<std::string> seen;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) {
      seen.push_back(m[1].str() + " " + m[2].str() + "x" + m[3].str() + " " + m[4].str() + " " +
                     m[6].str());
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1 160x120 rgb jpeg", "1 64x48 gray jpeg",
                                            "2 3x2 rgb image"}))
      << list.out;

  // The PNG's pixels as poppler extracts them: flattened on white.
  run_tool("pdfimages -f 2 -l 2 " + quoted(path) + " " + quoted(dir_.path() / "img"));
  std::string ppm = test::read_file(dir_.path() / "img-000.ppm");
  // Guards the subtraction below, which would wrap around for a shorter file.
  ASSERT_GE(ppm.size(), 18u);
  // Six pixels of three bytes are the last 18 bytes, so the PPM header needs no parsing. Green at
  // alpha 128 over white gives 255 * 127 / 255 = 127 in red and blue, and the fully transparent
  // blue pixel becomes plain white.
  EXPECT_EQ(ppm.substr(ppm.size() - 18), test::bytes({255, 0, 0, 127, 255, 127, 255, 255, 255, 9, 9,
                                                      9, 90, 90, 90, 200, 200, 200}));
}

// A small page with one of each block, to compare with its golden content.
PdfDocument small_canvas_page() {
  // Static, so both tables are still alive when the caller writes the returned document.
  static const PdfImageTable images;
  static const PdfImageNames names;
  PdfDocument doc = a4_landscape_document(images, names);
  begin_pdf_page(doc, "2 \u00b7 Style Overview", "Style Overview", "", false);
  // Each block returns the y where the next one starts, and y falls down the page. The value
  // carried in y is needed again when the table is placed.
  double y = draw_section_heading(doc, 40, 487.28, "Fabric & Trims");
  y = draw_label_value_rows(doc, 40, y, 360, 120,
                            {{"Main fabric", "Linen (100%) \u2014 160 GSM"},
                             {"Price", format_money_minor(245000, "BDT")},
                             {"Notes", "\u20ac12 samples\u2122 \u0152uvre \u00a0\u0985"}});
  draw_panel(doc, 420, 487.28, 380, 36, PANEL, RULE);
  // The text is inset by 16 on each side of the panel: 420 + 16 = 436, 487.28 - 16 = 471.28 and
  // 380 - 32 = 348. Moving the panel means moving these with it.
  draw_wrapped_text(doc, 436, 471.28, 348, "Wash before cutting. Shrinkage 3.5% allowed.",
                    PdfFontId::Oblique, 9, MUTED);
  flats::FlatView view;
  // Points of the view are fractions of its drawing area, with y growing downwards, and become
  // page coordinates only through the placement returned below.
  view.outline = {{{0.3, 0.2}, {0.7, 0.2}, {0.75, 0.9}, {0.25, 0.9}}};
  view.details = {{{{0.5, 0.2}, {0.5, 0.9}}, true, false}};
  view.circles = {{0.5, 0.35, 4.0 / 768}};
  flats::FlatPlacement placed = flats::draw_flat_view(doc, view, 420, 430, 380, 180, SAND);
  // The point lies on the lower edge of the outline, which runs from x 0.25 to 0.75 at y 0.9.
  PdfPoint hem = flats::flat_to_page(placed, {0.3, 0.9});
  flats::place_callout_badge(doc, hem.x, hem.y, placed.cx, placed.cy, "1");
  PdfPoint a = flats::flat_to_page(placed, {0.3, 0.2});
  PdfPoint b = flats::flat_to_page(placed, {0.7, 0.2});
  // Page y grows upwards, so adding 12 lifts the line above the two top corners of the outline.
  flats::draw_measure_line(doc, a.x, a.y + 12, b.x, b.y + 12, "A");
  // The table must clear both columns. The drawing area ends at 430 - 180 = 250, so it starts at
  // 230 at the highest, and lower if the rows on the left reach below 240: a y of 200 gives 190.
  doc.cursor_y = std::min(y, 240.0) - 10;
  draw_table(doc, {{2}, {1, ColumnAlign::Right}, {1, ColumnAlign::Center}}, {"Point", "M", "Tol"},
             {{"Chest width", format_decimal_trimmed(52.5), "0.5"}, {"Body length", "72", "1"}},
             8.5);
  return doc;
}

TEST_F(PdfFiles, SmallPagesMatchTheirGoldenContent) {
  std::string file = write_pdf_document(small_canvas_page(), info("Canvas"));
  auto path = write_and_check("canvas.pdf", file);
  // With one page and no images the content stream is object 8. Comparing the inflated data keeps
  // the golden file independent of how the stream was compressed.
  EXPECT_EQ(test::qpdf_stream_data(path, 8), test::golden("canvas_page.txt"));

  std::string text = text_of(path);
  // Headings, labels and table heads are expected in capitals although they were passed in mixed
  // case, while values keep their case. The amount 245000 is in minor units and prints as
  // 2,450.00.
  for (const char* expected : {"FABRIC & TRIMS", "MAIN FABRIC", "Linen (100%) \u2014 160 GSM",
                               "2,450.00 BDT", "\u20ac12 samples\u2122 \u0152uvre",
                               "Wash before cutting.", "POINT", "Chest width", "52.5"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

// A small portrait page: the invoice's blocks and a styled table.
PdfDocument small_portrait_page() {
  static const PdfImageTable images;
  static const PdfImageNames names;
  PdfDocument doc = a4_portrait_document(images, names);
  begin_pdf_page(doc, "", "Invoice", "", false);
  draw_label_value_row(doc, "Invoice", "INV-2025-0042");
  draw_label_value_row(doc, "Customer", "Rahman Fashion House (Dhaka)");
  doc.cursor_y -= 8;
  draw_paragraph(doc, "Goods remain the label's property until paid in full.");
  draw_bullet_list(doc, 36, doc.cursor_y - 4, 300, {"Pay within 30 days.", "Quote the number."},
                   8.5);
  doc.cursor_y -= 60;
  TableStyle style;
  style.highlight_column = 2;
  style.bold_columns = {3};
  style.font_size = 8;
  style.min_row_height = 22;
  // Amounts are minor units here too, so 29400000 prints as 294,000.00 and -125050 as -1,250.50.
  // No currency is passed because the column head names it.
  draw_table_at(
      doc, 36, doc.cursor_y,
      {{150}, {90, ColumnAlign::Center}, {60, ColumnAlign::Right}, {100, ColumnAlign::Right}},
      {"Style", "Size run", "Qty", "Amount (BDT)"},
      {{"LM-SS25-014 Linen panjabi", "S-XL", "120", format_money_minor(29400000)},
       {"LM-SS25-015", "M", "8", format_money_minor(-125050)}},
      style);
  return doc;
}

TEST_F(PdfFiles, SmallPortraitPageMatchesItsGoldenContent) {
  auto path =
      write_and_check("portrait.pdf", write_pdf_document(small_portrait_page(), info("Inv")));
  EXPECT_EQ(test::qpdf_stream_data(path, 8), test::golden("portrait_page.txt"));
  std::string text = text_of(path);
  for (const char* expected : {"INV-2025-0042", "Rahman Fashion House (Dhaka)",
                               "Pay within 30 days.", "AMOUNT (BDT)", "294,000.00", "-1,250.50"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

TEST_F(PdfFiles, FontsAreTheThreeStandardOnesNotEmbedded) {
  std::string file = write_pdf_document(small_canvas_page(), info("Fonts"));
  auto path = write_and_check("fonts.pdf", file);
  std::string fonts = run_tool("pdffonts " + quoted(path)).out;
  // The three "no" columns are embedded, subset and Unicode map. A standard font that became
  // embedded would drop out of the list and fail the comparison; rows of other font types are
  // passed over.
  std::regex row(R"(^(\S+)\s+Type 1\s+WinAnsi\s+no\s+no\s+no)");
  std::vector<std::string> names;
  std::istringstream lines(fonts);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) names.push_back(m[1]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Helvetica", "Helvetica-Bold", "Helvetica-Oblique"}))
      << fonts;
}

TEST_F(PdfFiles, LongTablesAndTallRowsKeepAllTheirText) {
  PdfDocument doc = a4_portrait_document(kNoImages, kNoNames);
  begin_pdf_page(doc, "", "Invoice", "", false);
  std::vector<TableRow> rows;
  for (int i = 1; i <= 90; ++i) {
    rows.push_back({"Item " + std::to_string(i), format_money_minor(i * 12345, "BDT")});
  }
  std::string tall;
  // One cell of 120 lines at size 8.5 needs at least 1020 units, more than the 841.89 of a whole
  // page, so this row has to continue across pages.
  for (int i = 1; i <= 120; ++i) tall += "clause-" + std::to_string(i) + "\n";
  rows.push_back({"Terms", tall});
  draw_table(doc, {{3}, {2, ColumnAlign::Right}}, {"Item", "Amount"}, rows, 8.5);
  // Drawn after the table to show that the text following a split row is kept as well.
  draw_paragraph(doc, "Thank you for your business.");
  auto path = write_and_check("long.pdf", write_pdf_document(doc, info("Invoice")));
  std::string text = run_tool("pdftotext " + quoted(path) + " -").out;
  for (int i = 1; i <= 90; ++i) {
    // The line end in the search text matters: without it "Item 1" would be found inside "Item 10"
    // and a lost row could go unnoticed. This is also why the text is taken without -layout, which
    // would put the amount on the same line.
    EXPECT_NE(text.find("Item " + std::to_string(i) + "\n"), std::string::npos) << i;
  }
  for (int i = 1; i <= 120; ++i) {
    EXPECT_NE(text.find("clause-" + std::to_string(i) + "\n"), std::string::npos) << i;
  }
  // Row 9 holds 9 * 12345 = 111105 minor units.
  EXPECT_NE(text.find("1,111.05 BDT"), std::string::npos);
  EXPECT_NE(text.find("Thank you for your business."), std::string::npos);
  // Nothing is drawn below the bottom limit of a portrait page.
  std::string bbox = run_tool("pdftotext -bbox " + quoted(path) + " -").out;
  // The pattern contains a parenthesis followed by a quote, which would end a plain raw string,
  // hence the "re" delimiter.
  std::regex word(R"re(<word xMin="[\d.]+" yMin="[\d.]+" xMax="[\d.]+" yMax="([\d.]+)")re");
  // The iterator refers to bbox and word without copying them, so both must stay named variables
  // that outlive the loop.
  for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word); it != std::sregex_iterator();
       ++it) {
    // The boxes measure y from the top of the page, so a larger yMax is lower. The limit is 66
    // above the page bottom plus 3 of tolerance, which makes 778.89.
    EXPECT_LE(std::stod((*it)[1]), 841.89 - 66 + 3) << (*it)[0];
  }
}

}  // namespace
}  // namespace loomaris::pdf
