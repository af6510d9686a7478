// Text helpers over UTF-8: white space, code points, case mapping, and the way
// a user's value is quoted inside a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace loomaris::text {

// The Unicode White_Space set: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_unicode_white_space(char32_t c);

// The text with Unicode white space removed from both ends.
std::string_view trim_unicode_ws(std::string_view text);
// Blank: nothing left once white space is trimmed.
inline bool is_blank(std::string_view text) {
  return trim_unicode_ws(text).empty();
}

bool is_valid_utf8(std::string_view text);
// Number of code points (the text is assumed valid UTF-8).
size_t count_code_points(std::string_view text);
// Whether byte `index` starts a code point (or is the end of the text).
bool is_char_boundary(std::string_view text, size_t index);
// The first `max_chars` code points.
std::string_view prefix_code_points(std::string_view text, size_t max_chars);
// The longest prefix of at most `max_bytes` bytes that ends on a code point boundary.
std::string_view prefix_bytes_on_boundary(std::string_view text, size_t max_bytes);

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
// Full Unicode case mapping (locale-independent), through ICU.
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);

// A user's value inside a message: in double quotes, with \" \\ \t \r \n \0
// escaped and other non-printable characters as \u{hex}.
std::string quote_value(std::string_view text);

// Decodes the code point at `pos` (valid UTF-8 assumed) and advances `pos`.
char32_t next_code_point(std::string_view text, size_t& pos);
void append_utf8(std::string& out, char32_t c);

}  // namespace loomaris::text
