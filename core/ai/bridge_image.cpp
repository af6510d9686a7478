/*
 * Turns PNG bytes into a JPEG data URL within a character limit by trying ever smaller encodings.
 * The picture is decoded and flattened once; sizes form the outer loop and qualities the inner
 * one, so quality is given up before size. Each scaled copy is made from the flattened picture
 * rather than from the previous copy, so rounding losses do not add up. Decoder errors, encoder
 * errors and an exhausted ladder come back as messages in BridgeImage.
 */
#include "ai/bridge_image.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "base/core_error.hpp"
#include "imaging/png_decoder.hpp"
#include "imaging/rgb_on_white.hpp"
#include "text/base64.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::ai {

namespace {

constexpr uint32_t kFirstTarget = 1024;
constexpr uint32_t kLastTarget = 320;  // a target at or below it is the last one
// Must stay in falling order: the first result that fits is taken, so the best quality has to come
// first.
constexpr int kQualities[] = {82, 72, 62, 52, 42, 32};

BridgeImage failure(std::string message) {
  return BridgeImage{false, std::move(message)};
}

BridgeImage unreadable(std::string_view why) {
  return failure("the generated image could not be read (" + std::string(why) + ")");
}

// The decoder's own reason, without the wording it is given for documents.
std::string decoder_reason(const CoreError& error) {
  constexpr std::string_view kDocumentWording = "PNG image cannot be used: ";
  std::string_view text = error.text();
  if (text.substr(0, kDocumentWording.size()) == kDocumentWording) {
    text.remove_prefix(kDocumentWording.size());
  }
  return std::string(text);
}

uint32_t scaled_side(uint32_t side, double scale) {
  double v = std::round(static_cast<double>(side) * scale);
  // Written as a negation so that NaN also becomes 1. A 3000 x 1 picture at target 1024 would
  // otherwise get a height of 0.
  if (!(v >= 1.0)) return 1;
  // Converting a double beyond the range of uint32_t is undefined, so it is capped first.
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

// [first, end) of the source lines that output line i covers.
std::pair<uint32_t, uint32_t> source_span(uint32_t i, double scale, uint32_t source_size) {
  double first = std::floor(static_cast<double>(i) / scale);
  double end = std::ceil(static_cast<double>(i + 1) / scale);
  uint32_t lo = static_cast<uint32_t>(std::min(first, static_cast<double>(source_size - 1)));
  // A side that was rounded up overshoots: 1000 lines at 1024/1500 become 683, and the last box
  // would end at 1001.
  uint32_t hi = static_cast<uint32_t>(std::min(end, static_cast<double>(source_size)));
  // Keeps at least one line in the box, so the mean never divides by zero.
  if (hi <= lo) hi = lo + 1;
  return {lo, hi};
}

// Owns one TurboJPEG handle, reused for all attempts on a picture. The handle is null when setup
// failed, which encode reports.
class JpegEncoder {
 public:
  JpegEncoder() : handle_(tjInitCompress()) {}
  ~JpegEncoder() {
    if (handle_) tjDestroy(handle_);
  }
  // A copy would destroy the same handle a second time.
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  // The JPEG file, or none with the encoder's reason in `error`.
  std::optional<std::string> encode(const RgbPicture& picture, int quality, std::string& error) {
    if (!handle_) {
      error = "the JPEG encoder could not be set up";
      return std::nullopt;
    }
    // Starting from null makes TurboJPEG allocate the buffer itself, so it must be released with
    // tjFree.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const auto* samples = reinterpret_cast<const unsigned char*>(picture.samples.data());
    int rc = tjCompress2(handle_, samples, static_cast<int>(picture.width),
                         static_cast<int>(picture.width * 3), static_cast<int>(picture.height),
                         TJPF_RGB, &out, &size, TJSAMP_420, quality, 0);
    std::optional<std::string> file;
    if (rc == 0) {
      file.emplace(reinterpret_cast<const char*>(out), size);
    } else {
      error = tjGetErrorStr2(handle_);
    }
    // Reached on success and failure alike, after the bytes were copied into `file`.
    tjFree(out);
    if (file && !mark_jfif_102(*file)) {
      error = "the encoder wrote no JFIF header";
      return std::nullopt;
    }
    return file;
  }

 private:
  // The encoder writes version 1.01 in its JFIF header; the segment is the
  // same in 1.02, which is what the service is sent.
  static bool mark_jfif_102(std::string& file) {
    // The length is given because the header contains zero bytes, at which a plain literal would
    // end. Byte 12, right after this start, is the minor version.
    constexpr std::string_view kStart("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12);
    if (file.size() < 13 || std::string_view(file).substr(0, kStart.size()) != kStart) {
      return false;
    }
    file[12] = '\x02';
    return true;
  }

  tjhandle handle_;
};

// Base64 of n bytes takes 4 characters per started 3.
size_t data_url_chars(size_t jpeg_bytes) {
  // 4 bytes start two groups of 3 and take 8 characters, 31 with the prefix.
  return kJpegDataUrlPrefix.size() + (jpeg_bytes + 2) / 3 * 4;
}

}  // namespace

std::pair<uint32_t, uint32_t> box_scaled_size(uint32_t width, uint32_t height, uint32_t target) {
  double scale = static_cast<double>(target) / static_cast<double>(std::max(width, height));
  return {scaled_side(width, scale), scaled_side(height, scale)};
}

RgbPicture box_scale(const RgbPicture& picture, uint32_t target) {
  // Must be the same scale that box_scaled_size uses, or the boxes would not match the output
  // size.
  const double scale =
      static_cast<double>(target) / static_cast<double>(std::max(picture.width, picture.height));
  RgbPicture out;
  std::tie(out.width, out.height) = box_scaled_size(picture.width, picture.height, target);
  // Widened first so that the product is not computed in 32 bits.
  out.samples.assign(size_t{out.width} * out.height * 3, '\0');
  // Plain char may be signed, which would turn samples above 127 negative in the sums.
  const auto* src = reinterpret_cast<const unsigned char*>(picture.samples.data());
  const size_t stride = size_t{picture.width} * 3;
  size_t at = 0;
  for (uint32_t y = 0; y < out.height; ++y) {
    auto [y0, y1] = source_span(y, scale, picture.height);
    for (uint32_t x = 0; x < out.width; ++x) {
      auto [x0, x1] = source_span(x, scale, picture.width);
      uint64_t sum[3] = {0, 0, 0};
      for (uint32_t sy = y0; sy < y1; ++sy) {
        const unsigned char* row = src + sy * stride;
        for (uint32_t sx = x0; sx < x1; ++sx) {
          for (size_t c = 0; c < 3; ++c) sum[c] += row[size_t{sx} * 3 + c];
        }
      }
      const uint64_t count = uint64_t{y1 - y0} * (x1 - x0);
      for (size_t c = 0; c < 3; ++c) out.samples[at++] = static_cast<char>(sum[c] / count);
    }
  }
  return out;
}

BridgeImage encode_bridge_image(std::string_view png, size_t max_chars,
                                std::vector<JpegAttempt>* attempts) {
  RgbPicture flat;
  try {
    imaging::DecodedPng decoded = imaging::decode_png(png, imaging::kPngDecodeLimitBytes);
    flat.width = decoded.width;
    flat.height = decoded.height;
    flat.samples = imaging::rgb_on_white(std::move(decoded));
  } catch (const CoreError& e) {
    return unreadable(decoder_reason(e));
  }
  std::optional<size_t> pixels = text::checked_mul(flat.width, flat.height);
  std::optional<size_t> expected = pixels ? text::checked_mul(*pixels, 3) : std::nullopt;
  // Scaler and encoder index the samples by width and height alone, so a buffer of another size
  // must not get past here.
  if (!expected || flat.samples.size() != *expected) return unreadable("short frame");

  JpegEncoder encoder;
  const uint32_t longer = std::max(flat.width, flat.height);
  // Whole-number steps: 432 * 3 / 4 is 324, then 243.
  for (uint32_t target = kFirstTarget;; target = target * 3 / 4) {
    std::optional<RgbPicture> scaled;
    // Nothing is enlarged: a 500 px picture is encoded unscaled at 1024, 768 and 576, and first
    // shrinks at 432.
    if (longer > target) scaled = box_scale(flat, target);
    const RgbPicture& working = scaled ? *scaled : flat;
    for (int quality : kQualities) {
      std::string error;
      std::optional<std::string> jpeg = encoder.encode(working, quality, error);
      if (!jpeg) {
        return failure("the generated image could not be prepared for sending (" + error + ")");
      }
      // Worked out from the JPEG size, so base64 is built only for the result that fits. The
      // default limit allows 449,982 JPEG bytes.
      const size_t chars = data_url_chars(jpeg->size());
      if (attempts) attempts->push_back({working.width, working.height, quality, chars});
      if (chars <= max_chars) {
        return BridgeImage{true, std::string(kJpegDataUrlPrefix) + text::base64_encode(*jpeg)};
      }
    }
    // Tested after the attempts: 324 is still above 320, so 243 is tried too and ends the ladder.
    if (target <= kLastTarget) break;
  }
  return failure("the generated image could not be made small enough to send back");
}

}  // namespace loomaris::ai
