// Marks drawn on flat sketches: numbered callout badges that sit beside the
// point they describe without covering one another, and measurement lines with
// arrowheads and a numbered disc.
#pragma once

#include <string_view>

#include "pdf/document.hpp"

namespace loomaris::flats {

// A badge 30 pt out from the anchor, away from the view centre, kept inside the
// margins and above the bottom limit, stepped sideways (up to six times) off
// badges already placed on the page; a line and a dot join it to the anchor.
// Radius 8 for labels shorter than 3 bytes, else 10; a label wider than that
// gets a pill as wide as itself. The badge is recorded in the page's placed
// badges.
void place_callout_badge(pdf::PdfDocument& doc, double anchor_x, double anchor_y, double centre_x,
                         double centre_y, std::string_view label);

// The badge drawn at a place chosen already: its disc (or pill) at `badge`,
// a line and a dot joining it to the anchor. Not recorded on the page.
void draw_callout_badge_at(pdf::PdfDocument& doc, pdf::PdfPoint anchor, pdf::PdfPoint badge,
                           std::string_view label);

// An accent line from the first point to the second with an arrowhead at
// each end and the label on a disc at its middle (moved 13 pt aside on lines
// shorter than 44 pt). Badges do not avoid it.
void draw_measure_line(pdf::PdfDocument& doc, double x1, double y1, double x2, double y2,
                       std::string_view label);

// Where draw_measure_line puts the label disc of that line.
pdf::PdfPoint measure_label_point(double x1, double y1, double x2, double y2);

// The same line with its label disc centred on `label_at`; with
// `heads_outside` the arrowheads stand beyond the ends, pointing at them.
void draw_measure_line_at(pdf::PdfDocument& doc, double x1, double y1, double x2, double y2,
                          std::string_view label, pdf::PdfPoint label_at,
                          bool heads_outside = false);

}  // namespace loomaris::flats
