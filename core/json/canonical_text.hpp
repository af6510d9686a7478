// The pieces of canonical JSON text that the tree writer and the stream writer
// share: the output buffer, string literals, numbers and whole trees. One copy
// of each, so that both writers give the same bytes for the same value.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace loomaris::json {

// A growable byte buffer: a write reserves room once and copies through a raw
// pointer, which keeps the writers well ahead of per-character string appends;
// growing by realloc moves large text without copying it.
class TextBuffer {
 public:
  TextBuffer() = default;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer() { std::free(begin_); }

  // Room for `n` more bytes; returns where to write them.
  char* room(size_t n) {
    if (static_cast<size_t>(end_ - pos_) < n) grow(n);
    return pos_;
  }
  void commit(size_t n) { pos_ += n; }
  void put(char c) {
    if (pos_ == end_) grow(1);
    *pos_++ = c;
  }
  void put(const char* s, size_t n) {
    std::memcpy(room(n), s, n);
    pos_ += n;
  }
  void put(std::string_view s) { put(s.data(), s.size()); }
  template <size_t N>
  void put_literal(const char (&s)[N]) {
    put(s, N - 1);
  }
  // A line break and `indent * depth` spaces.
  void put_indent(int indent, int depth);

  size_t size() const { return static_cast<size_t>(pos_ - begin_); }
  std::string_view view() const { return {begin_, size()}; }
  // `n` bytes written at `at`.
  std::string_view written(size_t at, size_t n) const { return {begin_ + at, n}; }
  // The text written so far; the buffer is empty afterwards and keeps its room.
  std::string release() {
    std::string text(view());
    pos_ = begin_;
    return text;
  }

 private:
  void grow(size_t n);

  char* begin_ = nullptr;
  char* pos_ = nullptr;  // [begin_, pos_) is written
  char* end_ = nullptr;
};

// Integers as plain decimals; put_string, below, writes strings.
inline void put_integer(TextBuffer& out, int64_t number) {
  char* p = out.room(24);
  out.commit(static_cast<size_t>(std::to_chars(p, p + 24, number).ptr - p));
}
inline void put_unsigned(TextBuffer& out, uint64_t number) {
  char* p = out.room(24);
  out.commit(static_cast<size_t>(std::to_chars(p, p + 24, number).ptr - p));
}
// The shortest form that reads back as the same value (text::write_double_json).
void put_double(TextBuffer& out, double number);
// The whole tree, members in the map's ascending byte order; `indent` 0 writes
// compact text, otherwise each item on its own line indented by `indent` spaces a level.
void put_tree(TextBuffer& out, const Json& value, int indent = 0, int depth = 0);

namespace detail {

// Whether any of the 8 bytes in `x` needs more than a copy: a control
// character, '"', '\\' or a byte with the high bit set. `x` itself flags the
// high bytes; when there are none, no subtraction below borrows across bytes
// except from a byte that is a hit, so each term is exact about "any byte".
inline bool needs_attention(uint64_t x) {
  constexpr uint64_t ones = 0x0101010101010101;
  uint64_t hits =
      x | (x - ones * 0x20) | ((x ^ (ones * '"')) - ones) | ((x ^ (ones * '\\')) - ones);
  return (hits & (ones * 0x80)) != 0;
}

}  // namespace detail

// The rest of a string literal from the first byte that needs a look, and the
// closing quote.
void put_string_rest(TextBuffer& out, std::string_view rest);

// `text` as a JSON string literal, quotes included: '"', '\\' and the control
// characters escaped (the short forms where JSON has them, else \u00XX), "/" and
// non-ASCII raw. Each byte that does not start a well-formed UTF-8 sequence
// becomes U+FFFD, as text::to_utf8_lossy mends it; valid text is copied as it is.
//
// Inline because it runs for every name and text: most need no escape and are
// copied in 8-byte (or, when short, 4-byte) blocks straight into room for the
// whole literal, the last block overlapping the one before; from the first
// block that needs a look, put_string_rest takes over.
[[gnu::always_inline]] inline void put_string(TextBuffer& out, std::string_view text) {
  const char* src = text.data();
  size_t n = text.size();
  char* dst = out.room(n + 2) + 1;
  dst[-1] = '"';
  size_t clean = 0;  // bytes [0, clean) are copied and need nothing
  if (n >= 8) {
    uint64_t block;
    for (; clean + 8 <= n; clean += 8) {
      std::memcpy(&block, src + clean, 8);
      if (detail::needs_attention(block)) break;
      std::memcpy(dst + clean, &block, 8);
    }
    if (clean < n && clean + 8 > n) {
      std::memcpy(&block, src + n - 8, 8);
      if (!detail::needs_attention(block)) {
        std::memcpy(dst + n - 8, &block, 8);
        clean = n;
      }
    }
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, src, 4);
    std::memcpy(&tail, src + n - 4, 4);
    if (!detail::needs_attention(head | uint64_t{tail} << 32)) {
      std::memcpy(dst, &head, 4);
      std::memcpy(dst + n - 4, &tail, 4);
      clean = n;
    }
  } else if (n > 0) {
    // One to three bytes: the first, middle and last cover them all.
    uint64_t first = static_cast<unsigned char>(src[0]);
    uint64_t middle = static_cast<unsigned char>(src[n / 2]);
    uint64_t last = static_cast<unsigned char>(src[n - 1]);
    uint64_t block = first | middle << 8 | last << 16 | first << 24;
    if (!detail::needs_attention(block | block << 32)) {
      dst[0] = static_cast<char>(first);
      dst[n / 2] = static_cast<char>(middle);
      dst[n - 1] = static_cast<char>(last);
      clean = n;
    }
  }
  if (clean == n) {
    dst[n] = '"';
    out.commit(n + 2);
    return;
  }
  out.commit(1 + clean);
  put_string_rest(out, text.substr(clean));
}

}  // namespace loomaris::json
