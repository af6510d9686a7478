// Bytes from outside (file names, reply bodies) as UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace loomaris::text {

// Copies valid UTF-8 sequences and puts U+FFFD in place of each byte that does
// not start one.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace loomaris::text
