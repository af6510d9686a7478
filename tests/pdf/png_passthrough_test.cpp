// PNG pictures a PDF can read as they are reach it undecoded: their IDAT data
// with the PNG predictor, drawn by poppler exactly as the decoded RGB it
// replaces; every other PNG, or one in any doubt, is decoded as before.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/png_decoder.hpp"
#include "imaging/rgb_on_white.hpp"
#include "pdf/file_writer.hpp"
#include "pdf/image.hpp"
#include "pdf/png_passthrough.hpp"
#include "pdf_test_support.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::pdf {
namespace {

using test::build_png;
using test::bytes;
using test::PngParts;
using test::quoted;
using test::run_tool;
using test::unfiltered_rows;

// A picture of gradients and edges written by libpng with its own choice of
// row filters, as other programs write them; `format` a PNG_FORMAT_ value.
std::string libpng_file(uint32_t format, uint32_t width, uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  std::vector<unsigned char> colours(256 * 3);
  for (int i = 0; i < 256; ++i) {
    colours[i * 3] = static_cast<unsigned char>(i);
    colours[i * 3 + 1] = static_cast<unsigned char>(255 - i);
    colours[i * 3 + 2] = static_cast<unsigned char>((i * 7) & 0xFF);
  }
  if (format & PNG_FORMAT_FLAG_COLORMAP) image.colormap_entries = 256;
  const size_t channels = PNG_IMAGE_PIXEL_CHANNELS(format);
  std::vector<unsigned char> pixels(size_t{width} * height * channels);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < channels; ++c) {
        const uint32_t v = (x * 5 + y * 3 + c * 40 + ((x / 7 + y / 5) % 2) * 90) & 0xFF;
        pixels[(size_t{y} * width + x) * channels + c] = static_cast<unsigned char>(v);
      }
    }
  }
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, colours.data()));
  std::string out(size, '\0');
  EXPECT_TRUE(
      png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, colours.data()));
  out.resize(size);
  return out;
}

// The image as the decoder gives it: RGB on white, compressed.
PdfImage decoded(const std::string& file) {
  imaging::DecodedPng png = imaging::decode_png(file, imaging::kPngDecodeLimitBytes);
  PdfImage image{PdfImageKind::FlateRgb, {}, png.width, png.height, {}};
  image.data = deflate_stream(imaging::rgb_on_white(std::move(png)));
  return image;
}

// One page showing the image over its whole area, rendered by pdftoppm; qpdf
// finds nothing wrong with the file.
std::string rendered(const std::filesystem::path& dir, const std::string& name,
                     const PdfImage& image) {
  const std::filesystem::path pdf = dir / (name + ".pdf");
  std::string content = "q 200 0 0 150 0 0 cm /Im1 Do Q";
  test::write_file(pdf, write_pdf_file({deflate_stream(content)}, {{200, 150}},
                                       {NamedPdfImage{"Im1", &image}}, PdfInfo{}));
  test::ToolRun check = run_tool("qpdf --check " + quoted(pdf));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  const std::filesystem::path page = dir / name;
  test::ToolRun render = run_tool("pdftoppm -r 72 -singlefile " + quoted(pdf) + " " + quoted(page));
  EXPECT_EQ(render.status, 0);
  EXPECT_EQ(render.out, "") << render.out;
  return test::read_file(page.string() + ".ppm");
}

TEST(PngPassThrough, GrayRgbAndFullPalettesAreCarriedAsTheyAreAndDrawnAlike) {
  loomaris::testing::TempDir dir;
  const struct {
    const char* name;
    uint32_t format;
    PdfImageKind kind;
  } cases[] = {
      {"gray", PNG_FORMAT_GRAY, PdfImageKind::PngGray},
      {"rgb", PNG_FORMAT_RGB, PdfImageKind::PngRgb},
      {"palette", PNG_FORMAT_RGB_COLORMAP, PdfImageKind::PngIndexed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = libpng_file(c.format, 61, 37);
    PdfImage image = load_pdf_image(file);
    ASSERT_EQ(image.kind, c.kind);
    EXPECT_EQ(image.width, 61u);
    EXPECT_EQ(image.height, 37u);
    EXPECT_EQ(image.palette.size(), c.kind == PdfImageKind::PngIndexed ? 768u : 0u);
    // The file's compressed bytes, not a new compression of its pixels.
    EXPECT_NE(file.find(image.data.substr(0, 64)), std::string::npos);
    EXPECT_EQ(rendered(dir.path(), std::string(c.name) + "-as-is", image),
              rendered(dir.path(), std::string(c.name) + "-decoded", decoded(file)));
  }
}

TEST(PngPassThrough, OtherOrDoubtfulFilesAreDecoded) {
  const std::string rows = unfiltered_rows({bytes({1, 2, 3, 4, 5, 6})});
  std::string palette(255 * 3, '\x10');
  std::string full_palette(256 * 3, '\x10');
  const struct {
    const char* name;
    PngParts parts;
  } decoded_cases[] = {
      {"transparency", {2, 1, 8, 2, 0, {{"tRNS", bytes({0, 1, 0, 2, 0, 3})}}, rows}},
      {"alpha", {1, 1, 8, 6, 0, {}, unfiltered_rows({bytes({1, 2, 3, 4})})}},
      {"16 bits", {1, 1, 16, 2, 0, {}, rows}},
      {"interlaced", {1, 1, 8, 0, 1, {}, unfiltered_rows({bytes({7})})}},
      {"palette short of 256",
       {2, 1, 8, 3, 0, {{"PLTE", palette}}, unfiltered_rows({bytes({0, 1})})}},
      {"gray with a palette",
       {2, 1, 8, 0, 0, {{"PLTE", full_palette}}, unfiltered_rows({bytes({0, 1})})}},
      // More data than its rows hold.
      {"extra data", {2, 1, 8, 2, 0, {}, rows + std::string(7, '\0')}},
      // A row filter type PNG does not have.
      {"filter 9", {2, 1, 8, 2, 0, {}, "\x09" + rows.substr(1)}},
  };
  for (const auto& c : decoded_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(pass_png_through(build_png(c.parts)).has_value());
  }
  // Passed through as the same file with a full palette, or with none.
  EXPECT_TRUE(
      pass_png_through(
          build_png({2, 1, 8, 3, 0, {{"PLTE", full_palette}}, unfiltered_rows({bytes({0, 1})})}))
          .has_value());
  const std::string good = build_png({2, 1, 8, 2, 0, {}, rows});
  ASSERT_TRUE(pass_png_through(good).has_value());
  // The same file damaged anywhere is left to the decoder, which refuses it.
  for (size_t at : {size_t{20}, good.size() / 2, good.size() - 6}) {
    std::string damaged = good;
    damaged[at] ^= 0x40;
    EXPECT_FALSE(pass_png_through(damaged).has_value()) << at;
  }
  EXPECT_FALSE(pass_png_through(good.substr(0, good.size() - 12)).has_value());
}

}  // namespace
}  // namespace loomaris::pdf
