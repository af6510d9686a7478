/*
 * Small helpers that place a centred text and turn lists and optional values into printable
 * strings, with a dash or a chosen fallback for a missing value.
 */
#include "pdf/techpack/page_text.hpp"

#include "pdf/drawing.hpp"
#include "pdf/number_format.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::pdf {

void draw_centred_text(PdfDocument& doc, double cx, double y, PdfFontId font, double size,
                       PdfColour colour, std::string_view text, double tracking) {
  // The width is measured with the same tracking that draw_text gets, or the text would sit off
  // centre. A text 100 points wide around cx 300 starts at 250.
  double w = spaced_text_width(text, font == PdfFontId::Bold, size, tracking);
  draw_text(doc, cx - w / 2, y, font, size, colour, text, tracking);
}

std::string join_texts(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string text_or_dash(const std::optional<std::string>& value) {
  return value ? *value : std::string(kDash);
}

std::string decimal_or(const std::optional<double>& value, std::string_view fallback) {
  return value ? format_decimal_trimmed(*value) : std::string(fallback);
}

}  // namespace loomaris::pdf
