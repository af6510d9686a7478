// PNG decoding through libpng, for the PDF images and the generated pictures: palette and
// low-bit-depth samples expanded to 8 bits, transparency chunks turned into alpha, 16-bit samples
// scaled to 8, interlaced images put together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace loomaris::imaging {

// The most memory one PNG's decoded samples may take.
inline constexpr size_t kPngDecodeLimitBytes = size_t{64} << 20;

enum class PngSamples { Gray, GrayAlpha, Rgb, Rgba };

struct DecodedPng {
  uint32_t width = 0;
  uint32_t height = 0;
  PngSamples samples = PngSamples::Rgb;
  // height rows of 8-bit samples, no padding.
  std::string data;
};

// The decoded image, or a validation error: libpng's reason for a damaged
// file, or the decoded samples needing more than `limit_bytes`.
DecodedPng decode_png(std::string_view bytes, size_t limit_bytes);

}  // namespace loomaris::imaging
