/*
 * Converts bytes to padded base64 and back. Both directions work from one alphabet string: the
 * encoder indexes it, and the decoder uses a reverse table built from it at compile time.
 */
#include "text/base64.hpp"

#include <array>

namespace loomaris::text {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> make_table() {
  std::array<int8_t, 256> table{};
  // Zero is the value of "A", so characters outside the alphabet need -1 to stand apart.
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr std::array<int8_t, 256> kValues = make_table();

}  // namespace

std::string base64_encode(const uint8_t* data, size_t size) {
  std::string out;
  // Rounds up to whole groups of four: 4 bytes give 6 / 3 * 4 = 8 characters.
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    uint32_t n = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  size_t rest = size - i;
  // One byte fills two characters, the second with four zero bits: 0x4D gives "TQ==".
  if (rest == 1) {
    uint32_t n = uint32_t(data[i]) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t n = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    padding = 1;
    if (text[text.size() - 2] == '=') padding = 2;
  }
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  const size_t data_chars = text.size() - padding;
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < data_chars; ++i) {
    int8_t v = kValues[static_cast<uint8_t>(text[i])];
    if (v < 0) return std::nullopt;  // also an "=" before the padding
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
      // Keeps just the bits not yet written, so acc ends as the leftover. "TQ==" leaves 0 and is
      // accepted; "TR==" leaves 1 and is refused.
      acc &= (1u << bits) - 1;
    }
  }
  // The bits left over belong to no byte: canonical text has them zero.
  if (acc != 0) return std::nullopt;
  return out;
}

}  // namespace loomaris::text
