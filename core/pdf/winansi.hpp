// Text for the three standard Helvetica fonts: UTF-8 to WinAnsi bytes (one
// byte per character) and widths from the built-in Helvetica metrics. No font
// file is read for such text: the widths are a fixed table. Text with other
// characters is measured shaped in the embedded fonts (pdf/shaped_text.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace loomaris::pdf {

// One byte per character: tab, line feed and carriage return as a blank, the
// characters of the WinAnsi code page as their byte (U+2192 as ">"), every
// other character as "?".
std::string encode_winansi(std::string_view text);
// The byte of one character, as encode_winansi writes it.
unsigned char winansi_byte(char32_t c);

// The advance width of one WinAnsi byte in thousandths of the font size:
// Helvetica for 32..126 (apostrophe and grave as the single quotes, 222), 278
// below 128 otherwise and 556 from 128 up.
int winansi_glyph_width(unsigned char byte);

// The width in points of WinAnsi bytes at `size`; bold widths are the regular
// ones x 1.02, summed byte by byte. No letter spacing.
double measure_winansi_width(std::string_view winansi, bool bold, double size);

// measure_winansi_width of the text's WinAnsi encoding; for a text the
// standard fonts cannot print, its shaped width in the embedded fonts.
double measure_text_width(std::string_view text, bool bold, double size);

// The width with letter spacing: the plain width plus tracking x size for every
// gap between two characters (nothing for texts of fewer than two).
double spaced_text_width(std::string_view text, bool bold, double size, double tracking);

}  // namespace loomaris::pdf
