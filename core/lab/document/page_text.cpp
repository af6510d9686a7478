/*
 * Draws centred text and code markers, and formats lists and absent values for the sections.
 * Drawing a marker and asking for its shift both go through one fitting function, so the room a
 * caller sets aside matches what is drawn.
 */
#include "lab/document/page_text.hpp"

#include "pdf/drawing.hpp"
#include "pdf/number_format.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::lab {

void draw_centred_text(pdf::PdfDocument& doc, double cx, double y, pdf::PdfFontId font, double size,
                       pdf::PdfColour colour, std::string_view text, double tracking) {
  double w = pdf::spaced_text_width(text, font == pdf::PdfFontId::Bold, size, tracking);
  pdf::draw_text(doc, cx - w / 2, y, font, size, colour, text, tracking);
}

namespace {

struct Marker {
  std::string code;
  double width = 0;  // of the disc or pill
};

// The code is fitted to max_width less 6, the padding a pill adds. With r = 7 a text up to 12 wide
// keeps the disc of 14, while one 20 wide gets a pill of 26.
Marker fit_marker(std::string_view code, double r, double size, double max_width) {
  std::string fitted = pdf::fit_text_with_ellipsis(code, true, size, max_width - 6);
  const double text = pdf::measure_text_width(fitted, true, size);
  return {fitted, text <= 2 * r - 2 ? 2 * r : text + 6};
}

}  // namespace

double draw_code_marker(pdf::PdfDocument& doc, double left, double y, double r,
                        pdf::PdfColour colour, std::string_view code, double size, double drop,
                        double max_width) {
  const Marker m = fit_marker(code, r, size, max_width);
  // A disc is exactly 2 * r wide and a pill more than 2 * r + 4, so the width alone tells which
  // shape was chosen.
  if (m.width <= 2 * r) {
    pdf::fill_circle(doc, left + r, y, r, colour);
  } else {
    pdf::set_fill_colour(doc, colour);
    pdf::rounded_rect_path(doc, left, y - r, m.width, 2 * r, r);
    pdf::append_content_line(doc, "f");
  }
  draw_centred_text(doc, left + m.width / 2, y - drop, pdf::PdfFontId::Bold, size, pdf::WHITE,
                    m.code, 0);
  return m.width - 2 * r;
}

double code_marker_shift(std::string_view code, double r, double size, double max_width) {
  return fit_marker(code, r, size, max_width).width - 2 * r;
}

std::string fit_spaced(std::string_view text, double size, double tracking, double width) {
  // Label fitting measures at 7 pt; widths and spacing scale with the size.
  return pdf::ellipsize_label(text, tracking, width * 7 / size);
}

// The separator goes only between parts, so one part comes back unchanged and an empty list gives
// an empty string.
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
  return value ? pdf::format_decimal_trimmed(*value) : std::string(fallback);
}

}  // namespace loomaris::lab
