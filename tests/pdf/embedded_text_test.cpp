// Text outside WinAnsi: shaped with HarfBuzz, drawn in embedded subset
// TrueType fonts, and checked with the outside tools: qpdf passes the file,
// pdffonts lists the subsets, pdftotext gives the texts back, and a page
// rendered by poppler matches the same text rendered by hb-view (cairo).
#include <gtest/gtest.h>

#include "base/core_error.hpp"
#include "imaging/png_decoder.hpp"
#include "pdf/drawing.hpp"
#include "pdf/file_writer.hpp"
#include "pdf/font_files.hpp"
#include "pdf/shaped_text.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"
#include "pdf_test_support.hpp"

namespace loomaris::pdf {
namespace {

using test::count_of;
using test::quoted;
using test::run_tool;

const PdfImageTable kNoImages;
const PdfImageNames kNoNames;

// A care paragraph of a Bangladesh edition: conjuncts (ক্ষ, ন্ত, স্ত্র), vowel
// signs drawn before their consonant (ে, ি) and split around it (ো).
constexpr const char* kBengaliCare =
    "\u09A0\u09BE\u09A8\u09CD\u09A1\u09BE \u09AA\u09BE\u09A8\u09BF\u09A4\u09C7 "
    "\u09A7\u09C1\u09A8, \u09AC\u09CD\u09B2\u09BF\u099A \u0995\u09B0\u09AC\u09C7\u09A8 "
    "\u09A8\u09BE\u0964 \u0989\u09B2\u09CD\u099F\u09CB \u0995\u09B0\u09C7 \u0987\u09B8\u09CD"
    "\u09A4\u09CD\u09B0\u09BF \u0995\u09B0\u09C1\u09A8\u0964 \u09B8\u0982\u09B0\u0995\u09CD"
    "\u09B7\u09A3 \u09AD\u09BE\u09B2\u09CB \u09B0\u09BE\u0996\u09C1\u09A8\u0964";

PdfInfo info() {
  return PdfInfo{"Embedded text", "Tech pack export", "0123456789ab", "D:20261217093000Z"};
}

class EmbeddedText : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const PdfDocument& doc) {
    return test::write_kept_pdf(dir_.path(), name, write_pdf_document(doc, info()));
  }
  void expect_valid(const std::filesystem::path& path) {
    test::ToolRun check = run_tool("qpdf --check " + quoted(path));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos)
        << check.out;
    EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  }
  loomaris::testing::TempDir dir_;
};

TEST(ShapedText, WhichTextsNeedAnEmbeddedFont) {
  struct Case {
    const char* text;
    bool embedded;
  };
  const Case cases[] = {
      {"Plain ASCII (and) \\", false},
      {"\u00b1 0.5 cm \u00d7 2 \u2014 \u201cquoted\u201d \u20ac \u00e9", false},
      {"tab\tand\nbreaks", false},
      {"\x01 control", false},  // prints "?" in any font
      {"?", false},
      {"\u2265 4", true},
      {"\u0394E \u2264 1.0", true},
      {"\u215c", true},
      {"A \u2192 B", true},  // the standard fonts only have ">"
      {"\u0995", true},
  };
  for (const Case& c : cases) EXPECT_EQ(needs_embedded_font(c.text), c.embedded) << c.text;
}

TEST(ShapedText, BengaliClustersCarryTheirWholeTextOnTheFirstGlyph) {
  struct Case {
    const char* text;
    size_t glyphs;
    std::vector<std::string> texts;  // each glyph's cluster text, in drawing order
  };
  const Case cases[] = {
      // ka + virama + ssa: one conjunct glyph.
      {"\u0995\u09CD\u09B7", 1, {"\u0995\u09CD\u09B7"}},
      // ka + o sign: the e part is drawn first, the aa part after the consonant.
      {"\u0995\u09CB", 3, {"\u0995\u09CB", "", ""}},
      // ka + i sign: the sign is drawn before its consonant.
      {"\u0995\u09BF", 2, {"\u0995\u09BF", ""}},
  };
  for (const Case& c : cases) {
    std::vector<ShapedRun> runs = shape_text(c.text, PdfFontId::Regular);
    ASSERT_EQ(runs.size(), 1u) << c.text;
    EXPECT_EQ(runs[0].face, FontFace::BengaliRegular);
    ASSERT_EQ(runs[0].glyphs.size(), c.glyphs) << c.text;
    for (size_t i = 0; i < c.glyphs; ++i) EXPECT_EQ(runs[0].glyphs[i].cluster_text, c.texts[i]);
  }
  // A mixed text is cut per script; blanks and digits go with the run before.
  std::vector<ShapedRun> mixed = shape_text("Care \u0995\u09CB 2 \u2265 4", PdfFontId::Bold);
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_EQ(mixed[0].face, FontFace::LatinBold);
  EXPECT_EQ(mixed[1].face, FontFace::BengaliBold);
  EXPECT_EQ(mixed[2].face, FontFace::LatinBold);
}

TEST(ShapedText, WidthsAreTheShapedWidths) {
  // A conjunct is narrower than its letters side by side.
  const double conjunct = measure_text_width("\u0995\u09CD\u09B7", false, 10);
  const double letters =
      measure_text_width("\u0995", false, 10) + measure_text_width("\u09B7", false, 10);
  EXPECT_GT(conjunct, 0);
  EXPECT_LT(conjunct, letters);
  // Symbols measure in their own font, not as "?".
  EXPECT_NE(measure_text_width("\u0394E \u2264 1.0", false, 10),
            measure_text_width("?E ? 1.0", false, 10));
  EXPECT_DOUBLE_EQ(measure_text_width("\u2265 4", true, 9), shaped_text_width("\u2265 4", true, 9));
  // Wrapping uses them: the care paragraph breaks into lines that fit.
  for (const std::string& line : break_text_lines(kBengaliCare, false, 9, 150)) {
    if (line.find(' ') != std::string::npos) {
      EXPECT_LE(measure_text_width(line, false, 9), 150);
    }
  }
  EXPECT_GT(break_text_lines(kBengaliCare, false, 9, 150).size(), 2u);
}

TEST(FontFiles, AMissingFontIsAClearError) {
  loomaris::testing::TempDir empty;
  try {
    find_font_file(font_face_file(FontFace::BengaliRegular), {empty.path().string()});
    FAIL() << "no error";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.kind(), CoreErrorKind::Io);
    const std::string message = e.what();
    EXPECT_NE(message.find("Noto Sans Bengali"), std::string::npos) << message;
    EXPECT_NE(message.find("is not installed"), std::string::npos) << message;
    EXPECT_NE(message.find("fonts-noto-core"), std::string::npos) << message;
  }
  // Every face the documents use is installed on this machine.
  for (FontFace face : {FontFace::LatinRegular, FontFace::LatinBold, FontFace::LatinOblique,
                        FontFace::BengaliRegular, FontFace::BengaliBold}) {
    EXPECT_NO_THROW(find_font_file(font_face_file(face), font_folders()));
  }
}

TEST_F(EmbeddedText, WinAnsiTextKeepsTheStandardFontsByteForByte) {
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  begin_pdf_page(doc, "", "Page", "", false);
  draw_text(doc, 40, 100, PdfFontId::Bold, 9, INK, "\u00b1 0.5 cm \u00d7 2 \u2014 caf\u00e9", 0.1);
  std::string alone;
  buffer_draw_text(alone, 40, 100, PdfFontId::Bold, 9, INK,
                   "\u00b1 0.5 cm \u00d7 2 \u2014 caf\u00e9", 0.1);
  EXPECT_EQ(doc.pages.back().content, alone);
  EXPECT_TRUE(doc.fonts.empty());
  const std::string file = write_pdf_document(doc, info());
  EXPECT_EQ(file.find("FontFile2"), std::string::npos);
  EXPECT_NE(file.find("/Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >>"), std::string::npos);
}

TEST_F(EmbeddedText, EveryCharacterPrintsAndCopiesBack) {
  const std::vector<std::pair<std::string, PdfFontId>> texts = {
      {kBengaliCare, PdfFontId::Regular},
      {"Colour fastness \u2265 4", PdfFontId::Regular},
      {"Shade \u0394E \u2264 1.0", PdfFontId::Bold},
      {"Seam allowance \u215c in \u00b1 \u215b \u2192 checked", PdfFontId::Oblique},
      {"Plain Helvetica line", PdfFontId::Regular},
  };
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  begin_pdf_page(doc, "", "Care", "", false);
  double y = 500;
  for (const auto& [text, font] : texts) {
    double width = draw_text(doc, 40, y, font, 11, INK, text, 0);
    EXPECT_DOUBLE_EQ(width, measure_text_width(text, font == PdfFontId::Bold, 11));
    y -= 40;
  }
  const std::filesystem::path path = write("embedded.pdf", doc);
  expect_valid(path);

  // The standard fonts stay as they were; each embedded face is a CID
  // TrueType subset with Identity-H and a ToUnicode map.
  const std::string fonts = run_tool("pdffonts " + quoted(path)).out;
  for (const char* name :
       {"+DejaVuSans ", "+DejaVuSans-Bold ", "+DejaVuSans-Oblique ", "+NotoSansBengali-Regular "}) {
    EXPECT_NE(fonts.find(name), std::string::npos) << name << fonts;
  }
  EXPECT_EQ(count_of(fonts, "CID TrueType      Identity-H       yes yes yes"), 4u) << fonts;
  EXPECT_EQ(count_of(fonts, "Type 1"), 3u) << fonts;

  // Each line comes back exactly, the Bengali in the order of the text.
  const std::string text = run_tool("pdftotext " + quoted(path) + " -").out;
  for (const auto& [line, font] : texts) {
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n---\n" << text;
  }

  // The words sit where the shaped widths put them: the box pdftotext finds
  // for the last word ends at the measured width.
  const std::string boxes = run_tool("pdftotext -bbox " + quoted(path) + " -").out;
  const std::string last = "<word xMin=\"";
  size_t at = boxes.find(">checked<");
  ASSERT_NE(at, std::string::npos) << boxes;
  size_t start = boxes.rfind(last, at);
  size_t x_max_at = boxes.find("xMax=\"", start) + 6;
  const double x_max = std::stod(boxes.substr(x_max_at));
  EXPECT_NEAR(x_max, 40 + measure_text_width(texts[3].first, false, 11), 0.6) << boxes;
}

// Dark pixels (below mid grey) of a rendering, and the box around them.
struct Ink {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<bool> dark;
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  bool at(int x, int y) const {
    if (x < 0 || y < 0 || x >= static_cast<int>(width) || y >= static_cast<int>(height)) {
      return false;
    }
    return dark[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
  }
};

Ink ink_of(const std::string& png_bytes) {
  imaging::DecodedPng png = imaging::decode_png(png_bytes, imaging::kPngDecodeLimitBytes);
  const size_t channels = png.samples == imaging::PngSamples::Gray        ? 1
                          : png.samples == imaging::PngSamples::GrayAlpha ? 2
                          : png.samples == imaging::PngSamples::Rgb       ? 3
                                                                          : 4;
  Ink ink{png.width, png.height, std::vector<bool>(size_t{png.width} * png.height)};
  for (uint32_t y = 0; y < png.height; ++y) {
    for (uint32_t x = 0; x < png.width; ++x) {
      const size_t i = size_t{y} * png.width + x;
      if (static_cast<unsigned char>(png.data[i * channels]) >= 128) continue;
      ink.dark[i] = true;
      ink.x0 = std::min(ink.x0, static_cast<int>(x));
      ink.y0 = std::min(ink.y0, static_cast<int>(y));
      ink.x1 = std::max(ink.x1, static_cast<int>(x));
      ink.y1 = std::max(ink.y1, static_cast<int>(y));
    }
  }
  return ink;
}

// The share of the dark pixels that only one of two renderings has, their ink
// boxes laid on each other (the better of the shifts by up to one pixel, for
// the renderers' own rounding); 1 when a rendering has no ink.
double ink_mismatch(const Ink& a, const Ink& b) {
  if (a.x1 < 0 || b.x1 < 0) return 1;
  const int w = std::max(a.x1 - a.x0, b.x1 - b.x0) + 2;
  const int h = std::max(a.y1 - a.y0, b.y1 - b.y0) + 2;
  double best = 1;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      size_t differ = 0, inked = 0;
      for (int y = -1; y <= h; ++y) {
        for (int x = -1; x <= w; ++x) {
          bool pa = a.at(a.x0 + x, a.y0 + y);
          bool pb = b.at(b.x0 + x + dx, b.y0 + y + dy);
          inked += (pa || pb) ? 1 : 0;
          differ += (pa != pb) ? 1 : 0;
        }
      }
      best = std::min(best, static_cast<double>(differ) / static_cast<double>(inked));
    }
  }
  return best;
}

TEST_F(EmbeddedText, PagesRenderAsHarfBuzzsOwnViewerDrawsTheText) {
  struct Case {
    std::string name;
    std::string text;
    FontFace face;
  };
  const Case cases[] = {
      {"bengali",
       "\u09B8\u0982\u09B0\u0995\u09CD\u09B7\u09A3 \u0989\u09B2\u09CD\u099F\u09CB "
       "\u0987\u09B8\u09CD\u09A4\u09CD\u09B0\u09BF \u0995\u09B0\u09C7",
       FontFace::BengaliRegular},
      {"symbols", "\u0394E \u2264 1.0 \u2265 4 \u215c \u00b1 \u215b \u2192",
       FontFace::LatinRegular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At 144 dpi the 40 pt text is 80 pixels high, as hb-view draws it.
    PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
    doc.page_width = 600;
    doc.page_height = 120;
    begin_pdf_page(doc, "", c.name, "", true);
    draw_text(doc, 20, 50, PdfFontId::Regular, 40, PdfColour{0, 0, 0}, c.text, 0);
    const std::filesystem::path pdf = write(c.name + ".pdf", doc);
    expect_valid(pdf);
    const std::filesystem::path ours = dir_.path() / (c.name + "-ours");
    ASSERT_EQ(
        run_tool("pdftoppm -r 144 -singlefile -png " + quoted(pdf) + " " + quoted(ours)).status, 0);
    const std::string font = find_font_file(font_face_file(c.face), font_folders());
    const std::filesystem::path text_file = dir_.path() / (c.name + ".txt");
    test::write_file(text_file, c.text);
    const std::filesystem::path reference = dir_.path() / (c.name + "-reference.png");
    test::ToolRun view =
        run_tool("hb-view --font-size=80 --margin=20 -O png -o " + quoted(reference) +
                 " --text-file=" + quoted(text_file) + " " + quoted(std::filesystem::path(font)));
    ASSERT_EQ(view.status, 0) << view.out;
    const Ink drawn = ink_of(test::read_file(ours.string() + ".png"));
    // Edges antialiased by two renderers differ by some 8 %; text drawn
    // unshaped, or a glyph out of place, differs by far more.
    EXPECT_LT(ink_mismatch(drawn, ink_of(test::read_file(reference))), 0.12);
    // The comparison tells: the same text shaped without the script's rules
    // does not match.
    if (c.face == FontFace::BengaliRegular) {
      const std::filesystem::path unshaped = dir_.path() / (c.name + "-unshaped.png");
      ASSERT_EQ(run_tool("hb-view --shapers=fallback --font-size=80 --margin=20 -O png -o " +
                         quoted(unshaped) + " --text-file=" + quoted(text_file) + " " +
                         quoted(std::filesystem::path(font)))
                    .status,
                0);
      EXPECT_GT(ink_mismatch(drawn, ink_of(test::read_file(unshaped))), 0.3);
    }
  }
}

}  // namespace
}  // namespace loomaris::pdf
