// The picture a web-studio job sends back: the engine's PNG file turned into
// a JPEG data URL of at most 600,000 characters. The PNG is decoded once and
// flattened on white to 8-bit RGB; then, at the size targets 1024, 768, 576,
// 432, 324 and 243 px for the longer side (a picture no longer than a target
// is kept as it is, a longer one box-scaled from the flattened picture), the
// qualities 82, 72, 62, 52, 42 and 32 are tried in turn, and the first data
// URL short enough is the result. The JPEG is baseline, JFIF 1.02, 4:2:0.
//
// Pure: no file, no database, no state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace loomaris::ai {

inline constexpr size_t kMaxBridgeDataUrlChars = 600'000;
inline constexpr std::string_view kJpegDataUrlPrefix = "data:image/jpeg;base64,";

// 8-bit RGB, rows top to bottom, no padding.
struct RgbPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string samples;  // width x height x 3 bytes
};

// The width and height of the box-scaled copy for the size target (each
// rounded half away from zero, at least 1), for a picture whose longer side
// is above it.
std::pair<uint32_t, uint32_t> box_scaled_size(uint32_t width, uint32_t height, uint32_t target);

// The box-scaled copy for the target: each output pixel the mean, remainder
// dropped, of the source box it covers.
RgbPicture box_scale(const RgbPicture& picture, uint32_t target);

// One encoding tried, for the tests of the ladder.
struct JpegAttempt {
  uint32_t width = 0;
  uint32_t height = 0;
  int quality = 0;
  size_t data_url_chars = 0;
};

struct BridgeImage {
  bool ok = false;
  // The data URL when ok; otherwise the message the web studio is told.
  std::string text;
};

// The data URL of the picture, or the failure message: "the generated image
// could not be read (...)", "the generated image could not be prepared for
// sending (...)" or "the generated image could not be made small enough to
// send back". `max_chars` and `attempts` are for the tests.
BridgeImage encode_bridge_image(std::string_view png, size_t max_chars = kMaxBridgeDataUrlChars,
                                std::vector<JpegAttempt>* attempts = nullptr);

}  // namespace loomaris::ai
