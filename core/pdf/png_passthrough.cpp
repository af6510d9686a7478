#include "pdf/png_passthrough.hpp"

#include <zlib.h>

#include <cstdint>
#include <string>

#include "imaging/png_decoder.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::pdf {

namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
// The decoder's own bounds on a side (libpng's default user limits).
constexpr uint32_t kMaxSide = 1000000;

uint32_t be32(std::string_view bytes, size_t at) {
  return (uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
         uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

struct Chunk {
  std::string_view type;
  std::string_view data;
};

// The chunks in file order, each checksum checked; false when the file does
// not divide into whole, sound chunks ending with IEND.
class ChunkReader {
 public:
  explicit ChunkReader(std::string_view bytes) : bytes_(bytes), at_(kSignature.size()) {}

  bool next(Chunk& chunk) {
    if (bytes_.size() - at_ < 12) return false;
    const uint32_t length = be32(bytes_, at_);
    if (length > bytes_.size() - at_ - 12) return false;
    const std::string_view typed = bytes_.substr(at_ + 4, 4 + length);
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    if (crc != be32(bytes_, at_ + 8 + length)) return false;
    chunk = Chunk{typed.substr(0, 4), typed.substr(4)};
    at_ += 12 + length;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t at_;
};

// Inflates the stream into a small window, counting its bytes and checking
// each row's filter type: true when it holds exactly `rows` rows of
// `row_bytes` samples each, and nothing after them.
bool holds_exact_rows(const std::string& stream, uint32_t rows, size_t row_bytes) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  unsigned char window[16384];
  const uint64_t line = uint64_t{row_bytes} + 1;
  const uint64_t expected = line * rows;
  uint64_t seen = 0;
  int rc = Z_OK;
  bool sound = true;
  while (sound && rc == Z_OK) {
    z.next_out = window;
    z.avail_out = sizeof window;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) sound = false;
    const size_t got = sizeof window - z.avail_out;
    if (got > expected - seen) sound = false;
    for (size_t i = 0; sound && i < got; ++i) {
      if ((seen + i) % line == 0 && window[i] > 4) sound = false;
    }
    seen += got;
    if (rc == Z_OK && got == 0 && z.avail_in == 0) sound = false;
  }
  const bool whole = sound && rc == Z_STREAM_END && z.avail_in == 0 && seen == expected;
  inflateEnd(&z);
  return whole;
}

}  // namespace

std::optional<PdfImage> pass_png_through(std::string_view bytes) {
  if (bytes.size() < kSignature.size() || bytes.substr(0, kSignature.size()) != kSignature) {
    return std::nullopt;
  }
  ChunkReader chunks(bytes);
  Chunk chunk;
  if (!chunks.next(chunk) || chunk.type != "IHDR" || chunk.data.size() != 13) return std::nullopt;
  PdfImage image;
  image.width = be32(chunk.data, 0);
  image.height = be32(chunk.data, 4);
  const auto depth = static_cast<unsigned char>(chunk.data[8]);
  const auto colour = static_cast<unsigned char>(chunk.data[9]);
  // Compression, filter method and interlace all 0.
  if (chunk.data.substr(10) != std::string_view("\0\0\0", 3) || depth != 8) return std::nullopt;
  size_t samples = 0;
  if (colour == 0) {
    image.kind = PdfImageKind::PngGray;
    samples = 1;
  } else if (colour == 2) {
    image.kind = PdfImageKind::PngRgb;
    samples = 3;
  } else if (colour == 3) {
    image.kind = PdfImageKind::PngIndexed;
    samples = 1;
  } else {
    return std::nullopt;
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    return std::nullopt;
  }
  // What the decoder would need for the rows and their starts, within its
  // limit: it spreads a palette's indexes to three bytes a pixel.
  const size_t row_bytes = size_t{image.width} * samples;
  const size_t decoded_row_bytes = colour == 3 ? size_t{image.width} * 3 : row_bytes;
  const std::optional<size_t> total = text::checked_mul(decoded_row_bytes, size_t{image.height});
  const std::optional<size_t> starts = text::checked_mul(sizeof(void*), size_t{image.height});
  if (!total || !starts || *total > imaging::kPngDecodeLimitBytes ||
      *starts > imaging::kPngDecodeLimitBytes - *total) {
    return std::nullopt;
  }
  // The palette comes before the data, the data in one run, transparency nowhere.
  enum class Stage { BeforeData, InData, AfterData } stage = Stage::BeforeData;
  bool ended = false;
  while (!ended) {
    if (!chunks.next(chunk)) return std::nullopt;
    if (chunk.type == "IDAT") {
      if (stage == Stage::AfterData) return std::nullopt;
      stage = Stage::InData;
      image.data.append(chunk.data);
      continue;
    }
    if (stage == Stage::InData) stage = Stage::AfterData;
    if (chunk.type == "IEND") {
      ended = true;
    } else if (chunk.type == "tRNS" || chunk.type == "IHDR") {
      return std::nullopt;
    } else if (chunk.type == "PLTE") {
      if (stage != Stage::BeforeData || !image.palette.empty() || chunk.data.empty() ||
          chunk.data.size() % 3 != 0 || chunk.data.size() > 256 * 3) {
        return std::nullopt;
      }
      image.palette = std::string(chunk.data);
    } else if ((static_cast<unsigned char>(chunk.type[0]) & 0x20) == 0) {
      // A critical chunk this reader does not know.
      return std::nullopt;
    }
  }
  if (stage == Stage::BeforeData) return std::nullopt;
  if (image.kind == PdfImageKind::PngIndexed) {
    // Only a full palette: every index a row can hold then names a colour,
    // so no row needs reading to know the image draws as the decoder would.
    if (image.palette.size() != 256 * 3) return std::nullopt;
  } else if (!image.palette.empty()) {
    // A gray image may hold none; an RGB image's is only a suggestion.
    if (image.kind == PdfImageKind::PngGray) return std::nullopt;
    image.palette.clear();
  }
  if (!holds_exact_rows(image.data, image.height, row_bytes)) return std::nullopt;
  return image;
}

}  // namespace loomaris::pdf
