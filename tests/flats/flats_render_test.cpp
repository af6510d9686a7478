// Every garment class drawn as it reaches a page: its front and back views
// with their numbered callouts on one PDF page, checked with qpdf and rendered
// with pdftoppm. The pictures are kept in the build tree (flats/<class>.png)
// for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "flats/flat_drawing.hpp"
#include "flats/flat_sketch.hpp"
#include "flats/marks.hpp"
#include "imaging/png_decoder.hpp"
#include "pdf/drawing.hpp"
#include "pdf/file_writer.hpp"
#include "pdf/pdf_test_support.hpp"

namespace loomaris::pdf {
namespace {

using test::quoted;
using test::run_tool;

const PdfImageTable kNoImages;
const PdfImageNames kNoNames;

// The two views side by side, each callout badged at its point.
std::string class_page(const std::string& key) {
  flats::FlatSketch sketch = flats::lookup_flat_sketch(key);
  PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  begin_pdf_page(doc, "3 \u00b7 Technical Flats & Callouts", key, "", false);
  draw_text(doc, 40, 560, PdfFontId::Bold, 12, INK, key, 0);
  const flats::FlatPlacement front =
      flats::draw_flat_view(doc, sketch.front, 40, 520, 370, 440, SAND);
  const flats::FlatPlacement back =
      flats::draw_flat_view(doc, sketch.back, 432, 520, 370, 440, SAND);
  for (const flats::NumberedCallout& c : flats::number_flat_callouts(key)) {
    const flats::FlatPlacement& at = c.view == "front" ? front : back;
    PdfPoint anchor = flats::flat_to_page(at, {c.x, c.y});
    flats::place_callout_badge(doc, anchor.x, anchor.y, at.cx, at.cy, c.callout_code);
  }
  return write_pdf_document(doc, PdfInfo{key, "Flats", "", "D:20261217093000Z"});
}

// Whether some pixel of the column range is dark (an outline or a detail line).
bool has_ink(const imaging::DecodedPng& png, uint32_t from_x, uint32_t to_x) {
  const size_t channels = png.samples == imaging::PngSamples::Rgb ? 3 : 4;
  for (uint32_t y = 0; y < png.height; ++y) {
    for (uint32_t x = from_x; x < to_x; ++x) {
      const size_t at = (static_cast<size_t>(y) * png.width + x) * channels;
      if (static_cast<unsigned char>(png.data[at]) < 60) return true;
    }
  }
  return false;
}

TEST(FlatsRendering, EveryClassDrawsBothViewsOnAPage) {
  const std::filesystem::path out = std::filesystem::path(LOOMARIS_BIN_DIR).parent_path() / "flats";
  std::filesystem::create_directories(out);
  for (const auto& [key, spec] : flats::load_flats_geometry().classes) {
    const std::filesystem::path pdf = out / (key + ".pdf");
    test::write_file(pdf, class_page(key));
    test::ToolRun check = run_tool("qpdf --check " + quoted(pdf));
    EXPECT_EQ(check.status, 0) << key << "\n" << check.out;

    test::ToolRun render =
        run_tool("pdftoppm -r 90 -png -singlefile " + quoted(pdf) + " " + quoted(out / key));
    ASSERT_EQ(render.status, 0) << key << "\n" << render.out;
    EXPECT_EQ(render.out, "") << key;
    imaging::DecodedPng png = imaging::decode_png(test::read_file(out / (key + ".png")), 64u << 20);
    ASSERT_GT(png.width, 1000u) << key;
    // Ink in both halves of the page: the front and the back were drawn.
    EXPECT_TRUE(has_ink(png, 60, png.width / 2)) << key;
    EXPECT_TRUE(has_ink(png, png.width / 2 + 10, png.width - 60)) << key;

    // Every callout number is printed on its badge.
    std::string text = run_tool("pdftotext " + quoted(pdf) + " -").out;
    for (const flats::NumberedCallout& c : flats::number_flat_callouts(key)) {
      EXPECT_NE(text.find(c.callout_code), std::string::npos) << key << " " << c.callout_code;
    }
  }
}

// A flat drawn on a round cover picture: every outline corner of every
// class's front lies on the disc, and the farthest one touches its edge, so
// that the flat is as large as the disc allows.
TEST(FlatsRendering, AFlatFittedToACircleStaysOnIt) {
  struct Disc {
    double cx, cy, radius;
  };
  const Disc discs[] = {{681.9309, 333.3568, 108}, {653.945, 319.28, 96}};
  for (const char* key : {"tshirt", "polo", "shirt", "dress", "skirt", "hoodie", "shorts", "blazer",
                          "panjabi", "trousers"}) {
    const flats::FlatSketch sketch = flats::lookup_flat_sketch(key);
    for (const Disc& disc : discs) {
      SCOPED_TRACE(std::string(key) + " " + std::to_string(disc.radius));
      const flats::FlatPlacement at =
          flats::fit_flat_view_in_circle(sketch.front, disc.cx, disc.cy, disc.radius);
      double farthest = 0;
      for (const auto& polygon : sketch.front.outline) {
        for (flats::FramePoint p : polygon) {
          const PdfPoint q = flats::flat_to_page(at, p);
          farthest = std::max(farthest, std::hypot(q.x - disc.cx, q.y - disc.cy));
        }
      }
      EXPECT_LE(farthest, disc.radius + 1e-9);
      EXPECT_NEAR(farthest, disc.radius, 1e-6);
    }
  }
}

}  // namespace
}  // namespace loomaris::pdf
