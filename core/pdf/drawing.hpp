// The drawing primitives: each appends whole operator lines to the open page
// (an io error without one). Numbers have fixed forms: coordinates, lengths,
// line widths and character spacing with two decimals, colour components with
// three, font sizes with one; every line ends with a line feed. They are
// written with std::to_chars, never through the C locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document.hpp"

namespace loomaris::pdf {

// Appends the value with a fixed number of decimals.
void append_fixed(std::string& out, double value, int decimals);

// "{r} {g} {b} rg {x} {y} {w} {h} re f" into a buffer of its own (page furniture).
void buffer_fill_rect(std::string& buffer, double x, double y, double width, double height,
                      PdfColour colour);
// The text object of draw_text for text the standard fonts print: characters
// outside WinAnsi print "?".
void buffer_draw_text(std::string& buffer, double x, double y, PdfFontId font, double size,
                      PdfColour colour, std::string_view text, double tracking);
// The text object of draw_text into a buffer of its own: text with characters
// outside WinAnsi is shaped and drawn in the embedded fonts, recorded in `fonts`.
void buffer_draw_text(std::string& buffer, EmbeddedFonts& fonts, double x, double y, PdfFontId font,
                      double size, PdfColour colour, std::string_view text, double tracking);

// Appends one operator line as it stands, with its line feed.
void append_content_line(PdfDocument& doc, std::string_view line);

void set_fill_colour(PdfDocument& doc, PdfColour colour);
void set_stroke_colour(PdfDocument& doc, PdfColour colour);
// "{x} {y} {w} {h} re f" with the current fill colour; (x, y) the lower-left corner.
void fill_rect(PdfDocument& doc, double x, double y, double width, double height);
// One line holding a closed rounded-rectangle path, no paint operator; the
// radius is held to 0..half the width and height.
void rounded_rect_path(PdfDocument& doc, double x, double y, double width, double height,
                       double radius);
// Closed and filled with the current fill colour; nothing for fewer than 3 points.
void fill_polygon(PdfDocument& doc, const std::vector<PdfPoint>& points);
// A straight line with round caps in the current stroke colour.
void stroke_line(PdfDocument& doc, double x1, double y1, double x2, double y2, double width);
// A 3-on 2-off dashed line 0.6 wide; the dash is reset after it.
void stroke_dashed_line(PdfDocument& doc, double x1, double y1, double x2, double y2);
// An open or closed line through the points with round joins; nothing for
// fewer than 2 points.
enum class PathClose { Open, Closed };
enum class LineDash { Solid, Dashed };
void stroke_polyline(PdfDocument& doc, const std::vector<PdfPoint>& points, PathClose close,
                     LineDash dash, double width);
void fill_circle(PdfDocument& doc, double cx, double cy, double radius, PdfColour colour);
// In the current stroke colour.
void stroke_circle(PdfDocument& doc, double cx, double cy, double radius, double line_width);

// One text object at (x, y); tracking is a fraction of the size. Returns the
// text's width without the spacing (bold widths for the bold font). Text that
// WinAnsi holds is written in the standard fonts; any other is shaped and
// written in the embedded fonts, and its width is the shaped width.
double draw_text(PdfDocument& doc, double x, double y, PdfFontId font, double size,
                 PdfColour colour, std::string_view text, double tracking);

struct PdfRect {
  double x = 0;  // lower-left corner
  double y = 0;
  double width = 0;
  double height = 0;
};

// The image of the asset reduced to fit the box (never enlarged), centred;
// none, and nothing drawn, when the asset has no loaded image. Drawn only when
// the image has a resource name; the rectangle is returned either way.
std::optional<PdfRect> draw_image_fitted(PdfDocument& doc, int64_t asset_id, double x, double top,
                                         double box_width, double box_height);

// Where draw_image_fitted would put that image, without drawing it.
std::optional<PdfRect> fitted_image_rect(const PdfDocument& doc, int64_t asset_id, double x,
                                         double top, double box_width, double box_height);

// The smaller of two values, a NaN yielding the other.
double min_ignoring_nan(double a, double b);

}  // namespace loomaris::pdf
