// Small pieces the technical-pack sections share: centred text, joined
// lists and the placeholders of absent values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document.hpp"

namespace loomaris::lab {

// The em dash printed for an absent value.
inline constexpr std::string_view kDash = "\u2014";

// The text centred on cx with its letter spacing (measured bold exactly for
// the bold font; a text of fewer than two characters has no spacing term).
void draw_centred_text(pdf::PdfDocument& doc, double cx, double y, pdf::PdfFontId font, double size,
                       pdf::PdfColour colour, std::string_view text, double tracking);

// A code in white bold on a disc of radius r whose left edge is at `left`,
// centred on y (the code's baseline `drop` below), or on a pill as wide as the
// code (at most `max_width`, the code shortened to fit) when the disc is too
// small for it. Returns how much wider than the disc it was drawn: the room
// the text beside it moves over.
double draw_code_marker(pdf::PdfDocument& doc, double left, double y, double r,
                        pdf::PdfColour colour, std::string_view code, double size, double drop,
                        double max_width);
// The same shift without drawing.
double code_marker_shift(std::string_view code, double r, double size, double max_width);

// The text shortened with "…" until its bold width with its letter spacing
// fits `width` at `size`.
std::string fit_spaced(std::string_view text, double size, double tracking, double width);

std::string join_texts(const std::vector<std::string>& parts, std::string_view separator);

// The text, or the em dash when absent.
std::string text_or_dash(const std::optional<std::string>& value);
// format_decimal_trimmed of the value, or the fallback when absent.
std::string decimal_or(const std::optional<double>& value, std::string_view fallback);

}  // namespace loomaris::lab
