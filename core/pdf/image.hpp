// Images for PDF documents: the bytes of a stored JPEG or PNG file turned into
// an image XObject the file writer embeds as it is. JPEG files pass through
// byte for byte (the viewer decodes them); PNG files are decoded and written
// as zlib-compressed 8-bit RGB, transparency flattened on white.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace loomaris::pdf {

enum class PdfImageKind { JpegRgb, JpegGray, FlateRgb };

struct PdfImage {
  PdfImageKind kind = PdfImageKind::FlateRgb;
  // JPEG kinds: the whole file unchanged; FlateRgb: 8-bit RGB rows, zlib-compressed.
  std::string data;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The loaded images of a document by asset id, and their XObject names.
using PdfImageTable = std::map<int64_t, PdfImage>;
using PdfImageNames = std::map<int64_t, std::string>;

// The most memory one PNG's decoded samples may take.
inline constexpr size_t kPngDecodeLimitBytes = size_t{64} << 20;

// The image, or a validation error saying why the bytes are no usable JPEG or
// PNG: a JPEG needs a Huffman-coded frame header of 1 or 3 components with a
// non-zero size before its scan; a PNG must decode within the memory limit
// (16-bit samples are reduced to 8 bits). An io error when compression fails.
PdfImage load_pdf_image(std::string_view bytes);
// The same, with nothing for bytes that are no usable image: callers that
// show a document without the image they cannot use.
std::optional<PdfImage> try_load_pdf_image(std::string_view bytes);

// RGBA samples to RGB on white: each channel (v x a + (255 - a) x 255) / 255
// with integer division; trailing bytes short of a pixel are ignored.
std::string flatten_rgba_on_white(std::string_view rgba);
// Gray samples with each value repeated three times.
std::string collect_rgb_bytes(std::string_view gray);

// "Im1", "Im2" ... for the asset ids in ascending order.
PdfImageNames name_pdf_images(const PdfImageTable& images);

}  // namespace loomaris::pdf
