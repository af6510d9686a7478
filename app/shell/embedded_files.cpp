/*
 * Finds a compiled-in file by an exact-match scan and decodes it in one call into a buffer of its
 * known plain size.
 */
#include "shell/embedded_files.hpp"

#include <brotli/decode.h>

namespace loomaris::app {

const EmbeddedFile* find_embedded_file(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (size_t i = 0; i < kEmbeddedFileCount; ++i) {
    if (path == kEmbeddedFiles[i].path) return &kEmbeddedFiles[i];
  }
  return nullptr;
}

std::optional<std::string> decompress_embedded_file(const EmbeddedFile& file) {
  std::string out(file.plain_size, '\0');
  size_t out_size = out.size();
  // `out_size` goes in as the buffer's capacity and comes back as the bytes written, so a stream
  // that decodes to fewer bytes is refused too.
  if (BrotliDecoderDecompress(file.size, file.data, &out_size,
                              reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != file.plain_size) {
    return std::nullopt;
  }
  return out;
}

}  // namespace loomaris::app
