// PNG files whose image data a PDF can carry as it is: 8 bits per sample, not
// interlaced, no alpha channel and no transparency chunk, in gray, RGB or a
// palette without transparency. Their IDAT data, put together, already is the
// zlib stream of PNG-filtered rows that a FlateDecode filter with the PNG
// predictor reads, so such a picture reaches the PDF without being decoded
// and compressed again. Anything else goes through the decoder as before.
#pragma once

#include <optional>
#include <string_view>

#include "pdf/image.hpp"

namespace loomaris::pdf {

// The image carried as it is, or nothing when the file must be decoded: it is
// of another kind, or anything about it is doubtful (a checksum, the order or
// size of its chunks, its data not inflating to exactly its rows, a size past
// what the decoder takes). The decoder then says why a damaged file is refused.
std::optional<PdfImage> pass_png_through(std::string_view bytes);

}  // namespace loomaris::pdf
