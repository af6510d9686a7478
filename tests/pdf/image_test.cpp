// Loading images for documents: JPEG pass-through with its frame scan, PNG
// data a PDF reads as it is kept (png_passthrough_test.cpp), other PNG files
// decoded into RGB on white, and hostile files refused with an error.
#include <gtest/gtest.h>

#include <chrono>

#include "base/core_error.hpp"
#include "imaging/rgb_on_white.hpp"
#include "pdf/image.hpp"
#include "pdf_test_support.hpp"

namespace loomaris::pdf {
namespace {

using test::build_png;
using test::bytes;
using test::fixture;
using test::PngParts;
using test::unfiltered_rows;

std::string inflate(const std::string& data, size_t expected) {
  std::string out(expected + 16, '\0');
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(
      uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())),
      Z_OK);
  out.resize(size);
  return out;
}

// The refusal's message, or "" when the bytes loaded.
std::string refusal(const std::string& file) {
  try {
    load_pdf_image(file);
  } catch (const CoreError& e) {
    EXPECT_EQ(e.kind(), CoreErrorKind::Validation) << e.display();
    EXPECT_FALSE(try_load_pdf_image(file).has_value());
    return e.text();
  }
  return "";
}

TEST(JpegImages, KeptWholeWithTheFrameHeadersSize) {
  struct Case {
    const char* file;
    PdfImageKind kind;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"photo_rgb.jpg", PdfImageKind::JpegRgb, 160, 120},
      {"progressive.jpg", PdfImageKind::JpegRgb, 160, 120},
      {"gray.jpg", PdfImageKind::JpegGray, 64, 48},
  };
  for (const Case& c : cases) {
    std::string file = fixture(c.file);
    PdfImage image = load_pdf_image(file);
    EXPECT_EQ(image.kind, c.kind) << c.file;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.data, file);
  }
  EXPECT_EQ(refusal(fixture("cmyk.jpg")), "JPEG image cannot be used: it has 4 colour components");
}

TEST(JpegImages, TheScanStaysInsideTheFile) {
  const std::string soi = bytes({0xFF, 0xD8});
  // A frame header right after the start: 1 component, 8 x 4.
  const std::string frame = bytes({0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x04, 0x00, 0x08, 0x01});
  EXPECT_EQ(load_pdf_image(soi + frame + bytes({0x01, 0x11, 0x00})).kind, PdfImageKind::JpegGray);
  // A segment before the frame is skipped by its length; fill bytes are passed over.
  const std::string app = bytes({0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00});
  PdfImage skipped = load_pdf_image(soi + app + bytes({0x00}) + frame + bytes({0, 0, 0}));
  EXPECT_EQ(skipped.width, 8u);
  EXPECT_EQ(skipped.height, 4u);

  struct Case {
    std::string file;
    const char* reason;
  };
  const std::string photo = fixture("photo_rgb.jpg");
  const Case cases[] = {
      {bytes({0xFF, 0xD8, 0xFF}), "JPEG image cannot be used: the file is too short"},
      {soi + frame.substr(0, 9), "JPEG image cannot be used: the file is too short"},
      {soi + bytes({0xFF, 0xDA, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}),
       "JPEG image cannot be used: it has no frame header before its scan"},
      {soi + bytes({0xFF, 0xE0, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}),
       "JPEG image cannot be used: a segment length is below 2"},
      {soi + bytes({0xFF, 0xE0, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0}),
       "JPEG image cannot be used: the file ends before its frame header"},
      {soi + bytes({0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x00, 0x00, 0x08, 0x03, 0, 0}),
       "JPEG image cannot be used: its frame has no pixels"},
      // Cut short before its frame header: refused, not read past its end.
      {photo.substr(0, photo.find("\xFF\xC0")),
       "JPEG image cannot be used: the file ends before its frame header"},
      {"\xFF\xD8", "image is neither a JPEG nor a PNG file"},
      {"\x89PN", "image is neither a JPEG nor a PNG file"},
      {"GIF89a......", "image is neither a JPEG nor a PNG file"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.file), c.reason);
}

// The RGB samples of a loaded PNG.
std::string png_rgb(const PngParts& parts) {
  PdfImage image = load_pdf_image(build_png(parts));
  EXPECT_EQ(image.kind, PdfImageKind::FlateRgb);
  EXPECT_EQ(image.width, parts.width);
  EXPECT_EQ(image.height, parts.height);
  return inflate(image.data, size_t{parts.width} * parts.height * 3);
}

TEST(PngImages, DecodedToRgbOnWhite) {
  // Gray and RGB at 8 bits without transparency keep their own data, rows as filtered.
  PngParts gray{2, 1, 8, 0, 0, {}, unfiltered_rows({bytes({10, 200})})};
  PdfImage kept = load_pdf_image(build_png(gray));
  EXPECT_EQ(kept.kind, PdfImageKind::PngGray);
  EXPECT_EQ(inflate(kept.data, 3), gray.scanlines);

  PngParts rgb{1, 2, 8, 2, 0, {}, unfiltered_rows({bytes({1, 2, 3}), bytes({4, 5, 6})})};
  kept = load_pdf_image(build_png(rgb));
  EXPECT_EQ(kept.kind, PdfImageKind::PngRgb);
  EXPECT_EQ(inflate(kept.data, 8), rgb.scanlines);

  PngParts gray_alpha{2, 1, 8, 4, 0, {}, unfiltered_rows({bytes({0, 128, 50, 255})})};
  EXPECT_EQ(png_rgb(gray_alpha), bytes({127, 127, 127, 50, 50, 50}));

  PngParts rgba{
      3, 1, 8, 6, 0, {}, unfiltered_rows({bytes({9, 9, 9, 0, 10, 20, 30, 255, 0, 0, 0, 128})})};
  EXPECT_EQ(png_rgb(rgba), bytes({255, 255, 255, 10, 20, 30, 127, 127, 127}));

  // A palette with transparency: expanded, then flattened.
  PngParts palette{2,
                   1,
                   8,
                   3,
                   0,
                   {{"PLTE", bytes({255, 0, 0, 0, 0, 255})}, {"tRNS", bytes({0})}},
                   unfiltered_rows({bytes({0, 1})})};
  EXPECT_EQ(png_rgb(palette), bytes({255, 255, 255, 0, 0, 255}));

  // One bit per sample: 0 and 1 expand to 0 and 255.
  PngParts one_bit{8, 1, 1, 0, 0, {}, unfiltered_rows({bytes({0xA5})})};
  EXPECT_EQ(png_rgb(one_bit), test::bytes({255, 255, 255, 0,   0,   0, 255, 255, 255, 0,   0,  0, 0,
                                           0,   0,   255, 255, 255, 0, 0,   0,   255, 255, 255}));

  // 16 bits per sample are scaled to 8.
  PngParts deep{1, 1, 16, 2, 0, {}, unfiltered_rows({bytes({0xFF, 0xFF, 0x80, 0x80, 0x00, 0x01})})};
  EXPECT_EQ(png_rgb(deep), bytes({255, 128, 0}));

  // Interlaced rows are put together.
  // Adam7 for 2 x 2: pass 1 holds (0,0), pass 6 holds (1,0), pass 7 holds row 1.
  PngParts interlaced{2, 2, 8, 0, 1, {}, unfiltered_rows({bytes({1}), bytes({2}), bytes({3, 4})})};
  EXPECT_EQ(png_rgb(interlaced), bytes({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
}

TEST(PngImages, HostileFilesAreRefused) {
  auto limit_check_is_fast = [](const std::string& file) {
    auto start = std::chrono::steady_clock::now();
    std::string reason = refusal(file);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    return reason;
  };
  // A bomb: 20000 x 20000 RGB pixels from a few bytes of data.
  PngParts bomb{20000, 20000, 8, 2, 0, {}, std::string(60001, '\0')};
  EXPECT_EQ(limit_check_is_fast(build_png(bomb)),
            "PNG image cannot be used: decoding it needs more than 64 MiB");
  // Samples under the limit, but not with the row starts libpng writes through.
  PngParts tall{60, 1000000, 8, 0, 0, {}, std::string(61, '\0')};
  EXPECT_EQ(limit_check_is_fast(build_png(tall)),
            "PNG image cannot be used: decoding it needs more than 64 MiB");
  // Within the limit, samples and row starts together, it decodes; one row more does not.
  PngParts at_limit{4095, 4095, 8, 6, 0, {}, std::string(4095 * (1 + 4 * 4095), '\0')};
  EXPECT_EQ(load_pdf_image(build_png(at_limit)).width, 4095u);
  at_limit.width = 4096;
  at_limit.height = 4096;
  EXPECT_EQ(limit_check_is_fast(build_png(at_limit)),
            "PNG image cannot be used: decoding it needs more than 64 MiB");

  std::string good =
      build_png({2, 2, 8, 2, 0, {}, unfiltered_rows({std::string(6, 'a'), std::string(6, 'b')})});
  std::string bad_crc = good;
  bad_crc[29] ^= 0x01;  // inside the IHDR checksum
  const std::vector<std::string> hostile = {
      // 16-bit palette images do not exist.
      build_png(
          {2, 1, 16, 3, 0, {{"PLTE", bytes({1, 2, 3})}}, unfiltered_rows({bytes({0, 0, 0, 0})})}),
      // A palette image without its palette.
      build_png({1, 1, 8, 3, 0, {}, unfiltered_rows({bytes({0})})}),
      // Zero width; a bit depth the colour type does not allow.
      build_png({0, 1, 8, 2, 0, {}, unfiltered_rows({""})}),
      build_png({1, 1, 4, 2, 0, {}, unfiltered_rows({bytes({0})})}),
      // Cut in the middle of its data, or with the data missing; a damaged header.
      good.substr(0, good.size() - 20),
      good.substr(0, 40),
      bad_crc,
      // Too little image data for its rows.
      build_png({4, 4, 8, 2, 0, {}, unfiltered_rows({std::string(12, 'x')})}),
  };
  for (const std::string& file : hostile) {
    std::string reason = refusal(file);
    EXPECT_EQ(reason.rfind("PNG image cannot be used: ", 0), 0u) << reason;
  }
}

TEST(ImageHelpers, FlatteningCollectingAndNames) {
  EXPECT_EQ(imaging::flatten_rgba_on_white(bytes({0, 0, 0, 128, 7, 7})), bytes({127, 127, 127}));
  EXPECT_EQ(imaging::collect_rgb_bytes(bytes({1, 2})), bytes({1, 1, 1, 2, 2, 2}));
  PdfImageTable images;
  images[42];
  images[7];
  images[100];
  EXPECT_EQ(name_pdf_images(images), (PdfImageNames{{7, "Im1"}, {42, "Im2"}, {100, "Im3"}}));
}

}  // namespace
}  // namespace loomaris::pdf
