/*
 * Turns each sample layout of a decoded PNG into three bytes per pixel, blending over white where
 * there is alpha.
 */
#include "imaging/rgb_on_white.hpp"

namespace loomaris::imaging {

namespace {

// (v x a + (255 - a) x 255) / 255: the sample over white.
char over_white(unsigned char v, unsigned char a) {
  // With v = 100 and a = 51: (5100 + 52020) / 255 = 224. The operands are promoted to int, and the
  // sum is at most 65025.
  return static_cast<char>((v * a + (255 - a) * 255) / 255);
}

}  // namespace

std::string flatten_rgba_on_white(std::string_view rgba) {
  const size_t pixels = rgba.size() / 4;
  std::string rgb(pixels * 3, '\0');
  for (size_t i = 0; i < pixels; ++i) {
    auto a = static_cast<unsigned char>(rgba[4 * i + 3]);
    for (size_t c = 0; c < 3; ++c) {
      rgb[3 * i + c] = over_white(static_cast<unsigned char>(rgba[4 * i + c]), a);
    }
  }
  return rgb;
}

std::string collect_rgb_bytes(std::string_view gray) {
  std::string rgb;
  rgb.reserve(gray.size() * 3);
  for (char v : gray) rgb.append(3, v);
  return rgb;
}

std::string flatten_gray_alpha_on_white(std::string_view gray_alpha) {
  std::string rgb;
  rgb.reserve(gray_alpha.size() / 2 * 3);
  // Needs a whole pair, so an odd last byte is ignored.
  for (size_t i = 0; i + 2 <= gray_alpha.size(); i += 2) {
    char v = over_white(static_cast<unsigned char>(gray_alpha[i]),
                        static_cast<unsigned char>(gray_alpha[i + 1]));
    rgb.append(3, v);
  }
  return rgb;
}

std::string rgb_on_white(DecodedPng&& png) {
  switch (png.samples) {
    case PngSamples::Gray:
      return collect_rgb_bytes(png.data);
    case PngSamples::GrayAlpha:
      return flatten_gray_alpha_on_white(png.data);
    case PngSamples::Rgb:
      // Already in the wanted layout, so the buffer is handed over without copying the samples.
      return std::move(png.data);
    case PngSamples::Rgba:
      return flatten_rgba_on_white(png.data);
  }
  return {};
}

}  // namespace loomaris::imaging
