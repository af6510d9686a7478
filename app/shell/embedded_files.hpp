// The interface files compiled into the program, each Brotli-compressed, keyed
// by their path ("/index.html", "/assets/...").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace loomaris::app {

struct EmbeddedFile {
  const char* path;
  const unsigned char* data;
  size_t size;        // compressed
  size_t plain_size;  // after decompression
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const size_t kEmbeddedFileCount;

// The entry stored under exactly this key; "/" and "" mean "/index.html".
const EmbeddedFile* find_embedded_file(std::string_view path);

// The plain bytes of an entry, or none when its stream does not decode.
std::optional<std::string> decompress_embedded_file(const EmbeddedFile& file);

}  // namespace loomaris::app
