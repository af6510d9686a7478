/*
 * Works on UTF-8 text held as bytes: decoding, encoding, validating, trimming, cutting, changing
 * case and quoting. The code point walkers rest on next_code_point, which decodes without
 * validating, so text from outside should pass is_valid_utf8 first. Cuts and trims return views
 * into the caller's text, which must outlive them; the functions that change text return new
 * strings. ICU supplies validation, full case mapping and character categories.
 */
#include "text/unicode.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <memory>

namespace loomaris::text {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Needs pos below the text's size, and moves it past the sequence. The lead byte alone decides the
// length: C3 A9 takes 3 from the lead, then 3 * 64 + 0x29 gives U+00E9.
char32_t next_code_point(std::string_view text, size_t& pos) {
  auto b0 = static_cast<unsigned char>(text[pos]);
  int extra = b0 < 0x80 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : 3;
  char32_t c = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
  ++pos;
  // The size test stops a sequence cut off at the end of the text from being read past it.
  for (int i = 0; i < extra && pos < text.size(); ++i, ++pos) {
    c = (c << 6) | (static_cast<unsigned char>(text[pos]) & 0x3F);
  }
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // The inverse of next_code_point: U+00E9 splits into 3 and 0x29 and is written C3 A9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string_view trim_unicode_ws(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t next = start;
    if (!is_unicode_white_space(next_code_point(text, next))) break;
    start = next;
  }
  size_t end = text.size();
  // Walks back over continuation bytes to a lead byte, then decodes forward from there. Text that
  // is all white space has start at its end already, so this loop is skipped and the view is
  // empty.
  while (end > start) {
    size_t back = end - 1;
    while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
    size_t probe = back;
    if (!is_unicode_white_space(next_code_point(text, probe))) break;
    end = back;
  }
  return text.substr(start, end - start);
}

bool is_valid_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  // ICU's macro works with 32-bit offsets, so a longer text is reported as not valid without being
  // looked at.
  if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
  while (i < length) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // U8_NEXT gives a negative value for an ill-formed sequence.
    if (c < 0) return false;
  }
  return true;
}

size_t count_code_points(std::string_view text) {
  size_t count = 0;
  for (char ch : text) {
    // Each code point has exactly one byte that is not a continuation byte, so valid text needs no
    // decoding.
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool is_char_boundary(std::string_view text, size_t index) {
  // The end of the text counts as a boundary; an index beyond it does not.
  if (index >= text.size()) return index == text.size();
  return (static_cast<unsigned char>(text[index]) & 0xC0) != 0x80;
}

std::string_view prefix_bytes_on_boundary(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // Cutting "aé" (61 C3 A9) at 2 bytes would split the é, so the cut moves back to 1 and leaves
  // "a".
  size_t end = max_bytes;
  while (end > 0 && !is_char_boundary(text, end)) --end;
  return text.substr(0, end);
}

std::string_view prefix_code_points(std::string_view text, size_t max_chars) {
  size_t pos = 0;
  for (size_t n = 0; n < max_chars && pos < text.size(); ++n) next_code_point(text, pos);
  return text.substr(0, pos);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

namespace {

using CaseFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Gives the text back unchanged when ICU reports a failure.
std::string map_case(std::string_view text, CaseFn fn) {
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: mapping must not depend on where the program runs.
  std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map(ucasemap_open("", 0, &status), ucasemap_close);
  if (U_FAILURE(status)) return std::string(text);
  // A first guess at the size; when it is too small, ICU returns the length it needs and the
  // mapping runs a second time.
  std::string out(text.size() * 3 + 4, '\0');
  status = U_ZERO_ERROR;
  int32_t n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                 static_cast<int32_t>(text.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(n), '\0');
    // ICU functions do nothing when handed a failure status, so the overflow must be cleared
    // before the second call.
    status = U_ZERO_ERROR;
    n = fn(map.get(), out.data(), n, text.data(), static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<size_t>(n));
  return out;
}

bool is_printable(char32_t c) {
  // Comes before the category test, which would refuse the plain space along with the other space
  // separators.
  if (c == ' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  return map_case(text, ucasemap_utf8ToLower);
}
std::string unicode_upper(std::string_view text) {
  return map_case(text, ucasemap_utf8ToUpper);
}

// Quotes text so that invisible characters can be seen: common ones get short escapes, other
// unprintable ones their code point in hex, and the rest is copied as it stands.
std::string quote_value(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    char32_t c = next_code_point(text, pos);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case 0:
        out += "\\0";
        continue;
      default:
        break;
    }
    if (is_printable(c)) {
      out.append(text.substr(start, pos - start));
      continue;
    }
    out += "\\u{";
    bool started = false;
    for (int shift = 20; shift >= 0; shift -= 4) {
      unsigned nibble = (c >> shift) & 0xF;
      if (nibble || started || shift == 0) {
        out += hex[nibble];
        started = true;
      }
    }
    out += '}';
  }
  out += '"';
  return out;
}

}  // namespace loomaris::text
