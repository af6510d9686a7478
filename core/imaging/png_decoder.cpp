/*
 * Decodes a PNG held in memory with libpng, in two guarded stages. The header stage also sets up
 * the conversions; the caller then reads the converted size and layout, checks them against the
 * memory limit, and only then allocates and has the rows read. A libpng error in either stage
 * jumps back to that stage's setjmp, which returns false, and the text left in the source record
 * becomes the refusal.
 */
#include "imaging/png_decoder.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/core_error.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris::imaging {

namespace {

// What libpng reads from and reports into. libpng reports errors by a long
// jump, so everything it touches is plain data reached through this record;
// the frames it jumps over hold no object with a destructor.
struct PngSource {
  const unsigned char* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  char message[160] = {};
};

// The position never passes the size, so the subtraction cannot wrap. A short read must end in
// png_error, which does not return: libpng expects exactly `count` bytes.
void read_source(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->pos) png_error(png, "the file ends early");
  std::memcpy(out, source->data + source->pos, count);
  source->pos += count;
}

// Cuts the message to 159 characters plus the terminator. The copy lives in the caller's record,
// so it is still there after the jump.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  size_t n = std::strlen(message);
  if (n >= sizeof source->message) n = sizeof source->message - 1;
  std::memcpy(source->message, message, n);
  source->message[n] = '\0';
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Reads the header and sets the transformations; false on a libpng error.
bool read_header(png_structp png, png_infop info) {
  // Each stage arms its own jump target, since one set in a function that has returned must not be
  // jumped to.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_interlace_handling(png);
  // Must follow the transformation calls: from here on the info gives colour type, depth and row
  // bytes after conversion, which the caller sizes its buffer by.
  png_read_update_info(png, info);
  return true;
}

// Reads every row into the given row starts; false on a libpng error.
bool read_rows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

[[noreturn]] void refuse(std::string reason) {
  throw CoreError::validation("PNG image cannot be used: " + reason);
}

}  // namespace

DecodedPng decode_png(std::string_view bytes, size_t limit_bytes) {
  PngSource source;
  source.data = reinterpret_cast<const unsigned char*>(bytes.data());
  source.size = bytes.size();
  ReadStructs structs;
  structs.png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_png_error, on_png_warning);
  if (structs.png == nullptr) throw CoreError::io("the PNG decoder could not be set up");
  structs.info = png_create_info_struct(structs.png);
  if (structs.info == nullptr) throw CoreError::io("the PNG decoder could not be set up");
  png_set_read_fn(structs.png, &source, read_source);

  if (!read_header(structs.png, structs.info)) refuse(source.message);
  DecodedPng out;
  out.width = png_get_image_width(structs.png, structs.info);
  out.height = png_get_image_height(structs.png, structs.info);
  if (out.width == 0 || out.height == 0) refuse("it has no pixels");
  switch (png_get_color_type(structs.png, structs.info)) {
    case PNG_COLOR_TYPE_GRAY:
      out.samples = PngSamples::Gray;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      out.samples = PngSamples::GrayAlpha;
      break;
    case PNG_COLOR_TYPE_RGB:
      out.samples = PngSamples::Rgb;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      out.samples = PngSamples::Rgba;
      break;
    default:
      refuse("its colours are not expanded to samples");
  }
  if (png_get_bit_depth(structs.png, structs.info) != 8) refuse("its samples are not 8 bits");
  // The samples and the row starts libpng writes through count against the limit.
  size_t line_size = png_get_rowbytes(structs.png, structs.info);
  std::optional<size_t> total = text::checked_mul(line_size, out.height);
  std::optional<size_t> row_starts = text::checked_mul(sizeof(png_bytep), out.height);
  // For 1000 x 1000 RGBA on a 64-bit system the rows take 4,000,000 bytes and their pointers
  // 8,000. Comparing the pointers with what the rows leave of the limit avoids a sum that could
  // overflow.
  if (!total || !row_starts || *total > limit_bytes || *row_starts > limit_bytes - *total) {
    refuse("decoding it needs more than " + text::uint_to_text(limit_bytes >> 20) + " MiB");
  }
  // Sized once, before the row pointers are taken; a later resize could move the storage under
  // them.
  out.data.resize(*total);
  std::vector<png_bytep> rows(out.height);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i] = reinterpret_cast<png_bytep>(out.data.data()) + i * line_size;
  }
  if (!read_rows(structs.png, rows.data())) refuse(source.message);
  return out;
}

}  // namespace loomaris::imaging
