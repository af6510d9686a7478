// Images for PDF documents: the bytes of a stored JPEG or PNG file turned into
// an image XObject the file writer embeds as it is. JPEG files pass through
// byte for byte (the viewer decodes them); so does the data of a PNG file
// that a PDF can read as it is (pdf/png_passthrough.hpp); other PNG files are
// decoded and written as zlib-compressed 8-bit RGB, transparency flattened on
// white.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace loomaris::pdf {

enum class PdfImageKind {
  JpegRgb,
  JpegGray,
  FlateRgb,
  // A PNG's own data: its rows PNG-filtered, zlib-compressed, 8 bits a sample.
  PngGray,
  PngRgb,
  PngIndexed,
};

struct PdfImage {
  PdfImageKind kind = PdfImageKind::FlateRgb;
  // JPEG kinds: the whole file unchanged; FlateRgb: 8-bit RGB rows,
  // zlib-compressed; PNG kinds: the file's IDAT data put together.
  std::string data;
  uint32_t width = 0;
  uint32_t height = 0;
  // PngIndexed: the colours of its palette, 3 bytes each.
  std::string palette;
};

// The loaded images of a document by asset id, and their XObject names.
using PdfImageTable = std::map<int64_t, PdfImage>;
using PdfImageNames = std::map<int64_t, std::string>;

// The image, or a validation error saying why the bytes are no usable JPEG or
// PNG: a JPEG needs a Huffman-coded frame header of 1 or 3 components with a
// non-zero size before its scan; a PNG must decode within the memory limit
// (16-bit samples are reduced to 8 bits). An io error when compression fails.
PdfImage load_pdf_image(std::string_view bytes);
// The same, with nothing for bytes that are no usable image: callers that
// show a document without the image they cannot use.
std::optional<PdfImage> try_load_pdf_image(std::string_view bytes);

// "Im1", "Im2" ... for the asset ids in ascending order.
PdfImageNames name_pdf_images(const PdfImageTable& images);

}  // namespace loomaris::pdf
