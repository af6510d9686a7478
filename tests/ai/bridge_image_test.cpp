// The bridge result image: PNG files of every colour type flattened on white,
// the box scale, the ladder of sizes and qualities with its length limit, and
// the JPEG as djpeg decodes it (baseline, JFIF 1.02, 4:2:0, the Annex K
// tables scaled by quality).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "ai/bridge_image.hpp"
#include "pdf/pdf_test_support.hpp"
#include "support/jpeg_check.hpp"

namespace loomaris::ai {
namespace {

using pdf::test::build_png;
using pdf::test::PngParts;
using testing::jpeg_of_data_url;
using testing::run_djpeg;

// A picture of one colour: `pixel` (the samples of one pixel) repeated.
PngParts uniform(uint32_t width, uint32_t height, int colour_type, const std::string& pixel,
                 int bit_depth = 8) {
  PngParts p;
  p.width = width;
  p.height = height;
  p.colour_type = colour_type;
  p.bit_depth = bit_depth;
  std::string row;
  for (uint32_t x = 0; x < width; ++x) row += pixel;
  // Each PNG scanline starts with a filter byte; 0 means the samples follow unfiltered.
  for (uint32_t y = 0; y < height; ++y) p.scanlines += '\0' + row;
  return p;
}

// Random RGB samples: a picture that compresses badly.
PngParts noise(uint32_t width, uint32_t height) {
  // The fixed seed gives the same picture on every run, so the sizes the ladder tests compare do
  // not vary. Colour type and depth keep the PngParts defaults, which the three bytes per pixel
  // written below have to match.
  std::mt19937 rng(7);
  PngParts p;
  p.width = width;
  p.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    p.scanlines += '\0';
    for (uint32_t i = 0; i < width * 3; ++i) p.scanlines += static_cast<char>(rng() & 0xFF);
  }
  return p;
}

// The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
// After a failure djpeg is given an empty string, so callers check the size of the output before
// they index it.
testing::DjpegRun decode(const BridgeImage& image) {
  EXPECT_TRUE(image.ok) << image.text;
  std::optional<std::string> jpeg = jpeg_of_data_url(image.text);
  EXPECT_TRUE(jpeg) << image.text.substr(0, 40);
  return run_djpeg(jpeg.value_or(""));
}

std::string s(std::initializer_list<int> v) {
  return pdf::test::bytes(v);
}

TEST(BridgeImage, FlattensEveryColourTypeOnWhite) {
  struct Case {
    const char* name;
    PngParts png;
    int r, g, b;
  };
  // Index 0 is a fully transparent red and index 1 an opaque green. The same two chunks serve both
  // palette cases, and only the index in the pixels differs. If tRNS were ignored, the clear
  // picture would come out red instead of white.
  PngParts palette = uniform(16, 16, 3, s({1}));
  palette.chunks_before_data = {{"PLTE", s({200, 0, 0, 10, 200, 30})}, {"tRNS", s({0, 255})}};
  PngParts palette_clear = uniform(16, 16, 3, s({0}));
  palette_clear.chunks_before_data = palette.chunks_before_data;
  // The clear RGBA pixel also carries a colour, so dropping its alpha would show. The 16-bit
  // samples are big-endian: the bytes 10, 0 are 2560, which becomes 10 in eight bits.
  const Case cases[] = {
      {"rgba clear", uniform(16, 16, 6, s({200, 10, 10, 0})), 255, 255, 255},
      {"rgba opaque", uniform(16, 16, 6, s({10, 200, 30, 255})), 10, 200, 30},
      // (0 x 128 + 127 x 255) / 255 = 127
      {"rgba half", uniform(16, 16, 6, s({0, 0, 0, 128})), 127, 127, 127},
      // (50 x 128 + 127 x 255) / 255 = 152
      {"grey alpha", uniform(16, 16, 4, s({50, 128})), 152, 152, 152},
      {"grey", uniform(16, 16, 0, s({90})), 90, 90, 90},
      {"rgb 16-bit", uniform(16, 16, 2, s({10, 0, 200, 0, 30, 0}), 16), 10, 200, 30},
      {"grey 1-bit", uniform(16, 16, 0, s({0}), 1), 0, 0, 0},
      {"palette opaque", palette, 10, 200, 30},
      {"palette clear", palette_clear, 255, 255, 255},
  };
  for (const Case& c : cases) {
    testing::DjpegRun run = decode(encode_bridge_image(build_png(c.png)));
    // This has to hold before the first three bytes are read below.
    ASSERT_EQ(run.rgb.size(), 16u * 16 * 3) << c.name;
    // One colour survives YCbCr and the quantiser within a few levels.
    const int got[3] = {static_cast<unsigned char>(run.rgb[0]),
                        static_cast<unsigned char>(run.rgb[1]),
                        static_cast<unsigned char>(run.rgb[2])};
    EXPECT_NEAR(got[0], c.r, 3) << c.name;
    EXPECT_NEAR(got[1], c.g, 3) << c.name;
    EXPECT_NEAR(got[2], c.b, 3) << c.name;
    // A grey has both chroma components at their midpoint, which codes as zero, so quantising
    // cannot tint it. The channels must therefore be equal, not merely close.
    if (c.r == c.g && c.g == c.b) {
      EXPECT_TRUE(got[0] == got[1] && got[1] == got[2]) << c.name;
    }
  }
}

// The luminance and chrominance example tables of ITU-T T.81 Annex K, in the
// order djpeg lists them, scaled by quality as libjpeg scales them.
std::vector<int> annex_k_table(const int (&base)[64], int quality) {
  // Quality 82 gives the factor 200 - 164 = 36, so the base value 16 becomes (576 + 50) / 100 = 6.
  // Quality 42 gives 5000 / 42 = 119, and 16 becomes 19. The clamp keeps every divisor between 1
  // and 255, the range of a baseline table. The quality must be at least 1.
  int factor = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::vector<int> out;
  for (int v : base) out.push_back(std::clamp((v * factor + 50) / 100, 1, 255));
  return out;
}

constexpr int kLuminance[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
constexpr int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The `count` numbers djpeg lists after the line that starts with `heading`.
std::vector<int> listed_after(const std::string& markers, const std::string& heading,
                              size_t count) {
  std::vector<int> out;
  size_t at = markers.find(heading);
  // A missing heading gives an empty list, which the callers' comparison then reports as a
  // mismatch.
  if (at == std::string::npos) return out;
  // Reading starts on the next line, so digits in the heading itself, such as the table number,
  // are not taken for entries.
  std::istringstream numbers(markers.substr(markers.find('\n', at) + 1));
  for (int v = 0; out.size() < count && numbers >> v;) out.push_back(v);
  return out;
}

// Table 0 is compared with the luminance values and table 1 with the chrominance values, both
// scaled by the same quality.
void expect_tables_of_quality(const testing::DjpegRun& run, int quality) {
  EXPECT_EQ(listed_after(run.markers, "Define Quantization Table 0", 64),
            annex_k_table(kLuminance, quality))
      << "quality " << quality;
  EXPECT_EQ(listed_after(run.markers, "Define Quantization Table 1", 64),
            annex_k_table(kChrominance, quality))
      << "quality " << quality;
}

TEST(BridgeImage, BaselineJfif102At420WithTheExampleTables) {
  std::string png = build_png(uniform(64, 48, 2, s({10, 200, 30})));
  std::vector<JpegAttempt> attempts;
  BridgeImage image = encode_bridge_image(png, kMaxBridgeDataUrlChars, &attempts);
  // A small picture of one colour fits at once, so the ladder stops after its first attempt.
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0].quality, 82);
  // The recorded length covers the whole URL, prefix included, and not just the base64 part.
  EXPECT_EQ(attempts[0].data_url_chars, image.text.size());
  EXPECT_EQ(image.text.rfind("data:image/jpeg;base64,", 0), 0u);
  testing::DjpegRun run = decode(image);
  EXPECT_TRUE(testing::is_baseline_jfif_102_420(run)) << run.markers;
  EXPECT_EQ(run.width, 64u);
  EXPECT_EQ(run.height, 48u);
  expect_tables_of_quality(run, 82);
  // The example Huffman tables, not ones fitted to the picture: the code
  // counts of the luminance AC table.
  EXPECT_EQ(listed_after(run.markers, "Define Huffman Table 0x10", 16),
            (std::vector<int>{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125}));
}

TEST(BridgeImage, TheLimitIsInclusiveAndALongerUrlTriesTheNextQuality) {
  std::string png = build_png(noise(300, 200));
  std::vector<JpegAttempt> all;
  // Nothing fits a limit of 0, so this run records the complete ladder: six target sizes with six
  // qualities each.
  EXPECT_FALSE(encode_bridge_image(png, 0, &all).ok);
  ASSERT_EQ(all.size(), 36u);
  // Unscaled at the first target: the six qualities in turn, each shorter.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(all[i].quality, 82 - 10 * static_cast<int>(i));
    if (i > 0) {
      EXPECT_LT(all[i].data_url_chars, all[i - 1].data_url_chars);
    }
  }
  // Index 4 is the fifth quality, 82 - 40 = 42. Its length becomes the limit in the two runs
  // below.
  const size_t at_42 = all[4].data_url_chars;

  std::vector<JpegAttempt> exact;
  BridgeImage fits = encode_bridge_image(png, at_42, &exact);
  ASSERT_TRUE(fits.ok);
  EXPECT_EQ(fits.text.size(), at_42);
  // A URL exactly as long as the limit is accepted, so the run ends at the fifth attempt.
  EXPECT_EQ(exact.size(), 5u);
  testing::DjpegRun run = decode(fits);
  EXPECT_TRUE(testing::is_baseline_jfif_102_420(run)) << run.markers;
  expect_tables_of_quality(run, 42);

  std::vector<JpegAttempt> one_short;
  BridgeImage next = encode_bridge_image(png, at_42 - 1, &one_short);
  ASSERT_TRUE(next.ok);
  // One character less refuses quality 42 and takes one more step, to 32, still at the first
  // target size.
  EXPECT_EQ(one_short.size(), 6u);
  EXPECT_EQ(one_short.back().quality, 32);
  EXPECT_EQ(next.text.size(), all[5].data_url_chars);
}

TEST(BridgeImage, LadderOfSizesFromTheFlattenedPicture) {
  // 500 x 400 never fits: unchanged at 1024, 768 and 576, then scaled.
  std::vector<JpegAttempt> attempts;
  BridgeImage image = encode_bridge_image(build_png(noise(500, 400)), 0, &attempts);
  EXPECT_FALSE(image.ok);
  EXPECT_EQ(image.text, "the generated image could not be made small enough to send back");
  ASSERT_EQ(attempts.size(), 36u);
  // The targets are 1024, 768, 576, 432, 324 and 243, each three quarters of the one before. Every
  // size is computed from the original: 400 x 324 / 500 = 259.2 gives 259, whereas scaling the 432
  // x 346 step again would give 259.5 and so 260.
  const std::pair<uint32_t, uint32_t> sizes[] = {{500, 400}, {500, 400}, {500, 400},
                                                 {432, 346}, {324, 259}, {243, 194}};
  for (size_t i = 0; i < attempts.size(); ++i) {
    // Six attempts share a size. Attempt 20, for example, is size 20 / 6 = 3 (432 x 346) at
    // quality 82 - 10 x 2 = 62.
    EXPECT_EQ(std::make_pair(attempts[i].width, attempts[i].height), sizes[i / 6]) << i;
    EXPECT_EQ(attempts[i].quality, 82 - 10 * static_cast<int>(i % 6)) << i;
  }

  // A longer side of exactly 1024 stays; 1025 is scaled.
  attempts.clear();
  EXPECT_TRUE(
      encode_bridge_image(build_png(uniform(1024, 8, 0, s({9}))), kMaxBridgeDataUrlChars, &attempts)
          .ok);
  EXPECT_EQ(attempts.at(0).width, 1024u);
  attempts.clear();
  // Here the height is the longer side. The width becomes 8 x 1024 / 1025 = 7.99, which rounds
  // back to 8.
  BridgeImage scaled = encode_bridge_image(build_png(uniform(8, 1025, 0, s({9}))),
                                           kMaxBridgeDataUrlChars, &attempts);
  EXPECT_EQ(std::make_pair(attempts.at(0).width, attempts.at(0).height), std::make_pair(8u, 1024u));
  testing::DjpegRun run = decode(scaled);
  EXPECT_EQ(std::make_pair(run.width, run.height), std::make_pair(8u, 1024u));
}

TEST(BridgeImage, BoxScaledSizes) {
  struct Case {
    uint32_t width, height, target, out_width, out_height;
  };
  // The longer side takes the target, whichever side it is, and the other is rounded to the
  // nearest pixel but never to 0.
  const Case cases[] = {
      {2048, 1024, 1024, 1024, 512}, {2048, 1024, 243, 243, 122},  // 121.5 rounds up
      {1536, 1024, 1024, 1024, 683},                               // 682.67
      {1, 5000, 1024, 1, 1024},                                    // 0.2 is raised to 1
      {500, 400, 432, 432, 346},     {500, 400, 243, 243, 194},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box_scaled_size(c.width, c.height, c.target),
              std::make_pair(c.out_width, c.out_height))
        << c.width << "x" << c.height << " at " << c.target;
  }
}

TEST(BridgeImage, BoxScaleAveragesTheBoxesItCovers) {
  // 6 -> 4 columns: the boxes are 0-1, 1-2, 3-4 and 4-5, sharing columns 1 and 4.
  RgbPicture row{6, 1, {}};
  for (int v : {0, 10, 20, 30, 40, 50}) row.samples.append(3, static_cast<char>(v));
  // Box i runs from i x 6 / 4 rounded down to (i + 1) x 6 / 4 rounded up. A column on a border
  // counts fully in both boxes: the first output is (0 + 10) / 2 = 5, where weighting by area
  // would give 3.
  RgbPicture out = box_scale(row, 4);
  ASSERT_EQ(std::make_pair(out.width, out.height), std::make_pair(4u, 1u));
  EXPECT_EQ(out.samples, s({5, 5, 5, 15, 15, 15, 35, 35, 35, 45, 45, 45}));

  // 3 x 3 -> 2 x 2: each output pixel the mean of a 2 x 2 box, remainder dropped.
  RgbPicture square{3, 3, {}};
  // The last value is 9 rather than 8 so that the last box leaves a remainder. Its green sum is 8
  // + 10 + 14 + 18 = 50, and 50 / 4 = 12.5 must become 12, which tells truncation from rounding.
  for (int v : {0, 1, 2, 3, 4, 5, 6, 7, 9}) square.samples += s({v, 2 * v, 255});
  RgbPicture half = box_scale(square, 2);
  ASSERT_EQ(half.samples.size(), 12u);
  EXPECT_EQ(half.samples.substr(0, 3), s({2, 4, 255}));   // (0 + 1 + 3 + 4) / 4
  EXPECT_EQ(half.samples.substr(9, 3), s({6, 12, 255}));  // (4 + 5 + 7 + 9) / 4 = 6.25
}

TEST(BridgeImage, FilesThatAreNoUsablePng) {
  std::string png = build_png(uniform(16, 16, 2, s({1, 2, 3})));
  // The closing IEND chunk takes 12 bytes, so cutting 30 also damages the chunk before it.
  const std::string cut = png.substr(0, png.size() - 30);
  for (const std::string& bytes : {cut, std::string("not a png at all"), std::string()}) {
    BridgeImage image = encode_bridge_image(bytes);
    EXPECT_FALSE(image.ok);
    // The reason inside the brackets varies with the input, so only the fixed opening and the
    // closing bracket are checked.
    EXPECT_EQ(image.text.rfind("the generated image could not be read (", 0), 0u) << image.text;
    EXPECT_EQ(image.text.back(), ')') << image.text;
    EXPECT_EQ(image.text.find("PNG image cannot be used"), std::string::npos) << image.text;
  }
}

}  // namespace
}  // namespace loomaris::ai
