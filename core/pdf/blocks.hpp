// Text blocks of the page canvas: section headings, panels, label/value rows,
// wrapped text, paragraphs, bullet lists and the notes panel. Blocks start at a
// given top or at the document's cursor and go downwards; those that move the
// cursor begin a continuation page when they would pass the bottom limit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/document.hpp"

namespace loomaris::pdf {

using LabelValue = std::pair<std::string, std::string>;

// A 4 x 14 accent bar and the label upper-cased in bold 9.5 pt; returns y - 24.
double draw_section_heading(PdfDocument& doc, double x, double y, std::string_view label);

// A rounded panel (radius 10) filled, and stroked 0.75 wide when an outline is given.
void draw_panel(PdfDocument& doc, double x, double top, double width, double height, PdfColour fill,
                std::optional<PdfColour> outline);

// Rows of upper-cased labels and wrapped bold values inside a box, the first,
// third ... row shaded; no page break inside. Returns the y below the block.
double draw_label_value_rows(PdfDocument& doc, double x, double top, double width,
                             double label_width, const std::vector<LabelValue>& rows);

// The height draw_label_value_rows gives the rows.
double label_value_rows_height(double width, double label_width,
                               const std::vector<LabelValue>& rows);

// One label/value row across the content width at the cursor, with the
// document's zebra counter; begins a continuation page when it does not fit.
void draw_label_value_row(PdfDocument& doc, std::string_view label, std::string_view value);

// The text's lines at (x, top - size), 1.42 x size apart; returns the y under the last.
double draw_wrapped_text(PdfDocument& doc, double x, double top, double max_width,
                         std::string_view text, PdfFontId font, double size, PdfColour colour);

// Oblique grey 9 pt text across the content width at the cursor, line by
// line onto continuation pages as needed.
void draw_paragraph(PdfDocument& doc, std::string_view text);

// Accent-square bullets with wrapped lines; no page break, cursor unchanged.
void draw_bullet_list(PdfDocument& doc, double x, double top, double width,
                      const std::vector<std::string>& items, double size);

// The "Notes" panel that closes a landscape section page; the cursor goes to
// its bottom.
void draw_notes_panel(PdfDocument& doc, double top, const std::vector<std::string>& notes);

}  // namespace loomaris::pdf
