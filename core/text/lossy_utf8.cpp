/*
 * Turns arbitrary bytes into valid UTF-8, returning valid input unchanged and otherwise repairing
 * it sequence by sequence.
 */
#include "text/lossy_utf8.hpp"

#include "text/unicode.hpp"

namespace loomaris::text {

std::string to_utf8_lossy(std::string_view raw) {
  if (is_valid_utf8(raw)) return std::string(raw);
  std::string out;
  size_t pos = 0;
  while (pos < raw.size()) {
    auto b0 = static_cast<unsigned char>(raw[pos]);
    size_t len = b0 < 0x80             ? 1
                 : (b0 & 0xE0) == 0xC0 ? 2
                 : (b0 & 0xF0) == 0xE0 ? 3
                 : (b0 & 0xF8) == 0xF0 ? 4
                                       : 0;
    if (len != 0 && pos + len <= raw.size() && is_valid_utf8(raw.substr(pos, len))) {
      out.append(raw.substr(pos, len));
      pos += len;
    } else {
      // Moves on by one byte only, so good text after a broken lead survives: E2 82 41 gives two
      // U+FFFD and "A".
      append_utf8(out, U'\uFFFD');
      ++pos;
    }
  }
  return out;
}

}  // namespace loomaris::text
