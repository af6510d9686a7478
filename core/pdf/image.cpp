/*
 * Picks a loader by the leading bytes of a stored picture and returns a PdfImage ready to embed.
 * The JPEG path walks the segments for the size and component count, then copies the input; the
 * PNG path decodes, flattens and deflates when pass_png_through returns nothing. Failures travel
 * as exceptions, and try_load_pdf_image turns those of the validation kind into an empty result.
 */
#include "pdf/image.hpp"

#include "base/core_error.hpp"
#include "imaging/png_decoder.hpp"
#include "imaging/rgb_on_white.hpp"
#include "pdf/file_writer.hpp"
#include "pdf/png_passthrough.hpp"
#include "text/number_text.hpp"

namespace loomaris::pdf {

namespace {

[[noreturn]] void refuse_jpeg(const std::string& reason) {
  throw CoreError::validation("JPEG image cannot be used: " + reason);
}

// High byte first: 0x01 0x2C gives 300. No bounds check here; the caller keeps at + 1 inside the
// bytes.
unsigned be16(std::string_view bytes, size_t at) {
  return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

// 0xC4 lies in the range but starts a Huffman table, not a frame. Arithmetic-coded frames (0xC9
// and up) are not matched either, so the scan passes over them and stops at 0xDA.
bool is_huffman_frame_header(unsigned char marker) {
  return (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7);
}

// The JPEG is kept whole; only its first frame header is read, scanning the
// segments with every read inside the file (p + 9 below the length).
PdfImage load_jpeg(std::string_view bytes) {
  if (bytes.size() < 12) refuse_jpeg("the file is too short");
  auto give_up = [] { refuse_jpeg("the file ends before its frame header"); };
  size_t p = 2;
  for (;;) {
    if (static_cast<unsigned char>(bytes[p]) != 0xFF) {
      ++p;
      if (p + 9 >= bytes.size()) give_up();
      continue;
    }
    auto marker = static_cast<unsigned char>(bytes[p + 1]);
    if (marker == 0xD9 || marker == 0xDA) refuse_jpeg("it has no frame header before its scan");
    if (is_huffman_frame_header(marker)) {
      PdfImage image;
      image.height = be16(bytes, p + 5);
      image.width = be16(bytes, p + 7);
      if (image.width == 0 || image.height == 0) refuse_jpeg("its frame has no pixels");
      auto components = static_cast<unsigned char>(bytes[p + 9]);
      if (components == 1) {
        image.kind = PdfImageKind::JpegGray;
      } else if (components == 3) {
        image.kind = PdfImageKind::JpegRgb;
      } else {
        refuse_jpeg("it has " + text::uint_to_text(components) + " colour components");
      }
      image.data = std::string(bytes);
      return image;
    }
    unsigned length = be16(bytes, p + 2);
    if (length < 2) refuse_jpeg("a segment length is below 2");
    // The length counts its own two bytes but not the marker's: a segment at 2 with length 16 puts
    // the next marker at 20.
    p += 2 + length;
    if (p + 9 >= bytes.size()) give_up();
  }
}

PdfImage load_png(std::string_view bytes) {
  if (std::optional<PdfImage> passed = pass_png_through(bytes)) return std::move(*passed);
  imaging::DecodedPng png = imaging::decode_png(bytes, imaging::kPngDecodeLimitBytes);
  const std::string rgb = imaging::rgb_on_white(std::move(png));
  PdfImage image;
  image.kind = PdfImageKind::FlateRgb;
  image.width = png.width;
  image.height = png.height;
  image.data = deflate_stream(rgb);
  return image;
}

}  // namespace

PdfImage load_pdf_image(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return load_jpeg(bytes);
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "\x89PNG") return load_png(bytes);
  throw CoreError::validation("image is neither a JPEG nor a PNG file");
}

std::optional<PdfImage> try_load_pdf_image(std::string_view bytes) {
  try {
    return load_pdf_image(bytes);
  } catch (const CoreError& e) {
    // Other kinds, such as a failed compression, still reach the caller.
    if (e.kind() == CoreErrorKind::Validation) return std::nullopt;
    throw;
  }
}

PdfImageNames name_pdf_images(const PdfImageTable& images) {
  PdfImageNames names;
  uint64_t n = 0;
  // Numbers follow the rank in this table, not the id: ids 7, 12 and 40 give Im1, Im2 and Im3, and
  // adding id 9 would rename the last two.
  for (const auto& entry : images) names[entry.first] = "Im" + text::uint_to_text(++n);
  return names;
}

}  // namespace loomaris::pdf
