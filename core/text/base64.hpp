// Standard base64 (the RFC 4648 alphabet with "+" and "/", "=" padding).
// The decoder is strict: the padded length, no characters outside the
// alphabet, padding only at the end and in its canonical form, and zero bits
// where the last character holds fewer than six.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomaris::text {

std::string base64_encode(const uint8_t* data, size_t size);
inline std::string base64_encode(const std::vector<uint8_t>& bytes) {
  return base64_encode(bytes.data(), bytes.size());
}
inline std::string base64_encode(std::string_view bytes) {
  return base64_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The bytes, or none when the text is not canonical base64. The empty text is
// the empty byte string.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace loomaris::text
