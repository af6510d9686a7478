/*
 * Converts UTF-8 text to single WinAnsi bytes and measures it with fixed Helvetica widths.
 * winansi_byte decides the byte of a character and winansi_glyph_width the width of that byte.
 * measure_text_width chooses between this table and the shaped width in the embedded fonts, and
 * spaced_text_width adds the tracking on top.
 */
#include "pdf/winansi.hpp"

#include "pdf/shaped_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::pdf {

namespace {

// Helvetica advance widths of the bytes 32..126 (the core-font metrics).
constexpr int kHelveticaWidths[95] = {
    278,  278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333, 278, 278,  // 32-47
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 48-63
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // 64-79
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // 80-95
    222,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // 96-111
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,       // 112-126
};

// The characters of the bytes 0x80..0x9F of the WinAnsi code page; 0 where the
// code page leaves the byte unused.
constexpr char32_t kWinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

unsigned char winansi_byte(char32_t c) {
  if (c == 0x09 || c == 0x0A || c == 0x0D) return ' ';
  if (c >= 0x20 && c <= 0x7E) return static_cast<unsigned char>(c);
  if (c >= 0xA0 && c <= 0xFF) return static_cast<unsigned char>(c);
  if (c == 0x2192) return '>';
  // 0x0152 is the smallest character in the table. The bound also keeps U+0000 from matching the
  // zeros that stand for unused bytes; it ends as "?".
  if (c >= 0x0152) {
    for (unsigned i = 0; i < 32; ++i) {
      // The index is the offset from 0x80: U+2026 stands at index 5 and becomes 0x85.
      if (kWinAnsiHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
    }
  }
  return '?';
}

std::string encode_winansi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    out.push_back(static_cast<char>(winansi_byte(text::next_code_point(text, pos))));
  }
  return out;
}

int winansi_glyph_width(unsigned char byte) {
  if (byte >= 32 && byte <= 126) return kHelveticaWidths[byte - 32];
  return byte < 128 ? 278 : 556;
}

double measure_winansi_width(std::string_view winansi, bool bold, double size) {
  double sum = 0;
  for (char ch : winansi) {
    // The cast matters where char is signed: a byte from 0x80 up would otherwise turn negative and
    // get the wrong width.
    double w = winansi_glyph_width(static_cast<unsigned char>(ch));
    sum += bold ? w * 1.02 : w;
  }
  return sum * size / 1000.0;
}

double measure_text_width(std::string_view text, bool bold, double size) {
  // Tested on the original text, because the encoding has already replaced the characters it can't
  // hold with "?".
  if (needs_embedded_font(text)) return shaped_text_width(text, bold, size);
  return measure_winansi_width(encode_winansi(text), bold, size);
}

double spaced_text_width(std::string_view text, bool bold, double size, double tracking) {
  std::string bytes = encode_winansi(text);
  double width = measure_text_width(text, bold, size);
  // The encoded length counts characters, where text.size() would count UTF-8 bytes. Four
  // characters at size 10 with tracking 0.14 gain 3 x 1.4 = 4.2 points.
  if (bytes.size() >= 2) width += static_cast<double>(bytes.size() - 1) * tracking * size;
  return width;
}

}  // namespace loomaris::pdf
