// Where the marks of a measuring diagram go before anything is drawn: each
// measuring line between its two landmarks, its label disc on it, and each
// single-point badge beside its point, all inside the drawing's box and none
// covering another. A line that would run along another one or meet another
// mark with its arrowheads is moved aside, parallel to where it measures, and
// drawn with witness lines back to its landmarks; a label that would cover
// another mark slides along its line or to the line's free side. A mark that
// finds no free room is left out and named by the caller.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document.hpp"
#include "pdf/drawing.hpp"

namespace loomaris::flats {

struct MarkRequest {
  pdf::PdfPoint from;
  std::optional<pdf::PdfPoint> to;  // a measuring line when present, else a badge
  std::string label;
  bool label_left = false;  // a line through the middle of the drawing moves to this side
};

struct PlacedMark {
  size_t request = 0;  // its index among the requests
  bool line = false;
  pdf::PdfPoint from;  // the landmarks (both the badge's point for a badge)
  pdf::PdfPoint to;
  pdf::PdfPoint a;  // the drawn line's ends: the landmarks, or moved aside from them
  pdf::PdfPoint b;
  pdf::PdfPoint label;         // the centre of the label disc or of the badge
  bool heads_outside = false;  // a line too short for its arrowheads carries them beyond its ends
};

struct MarkPlacement {
  std::vector<PlacedMark> placed;  // in request order
  std::vector<size_t> unplaced;    // requests that found no free room
};

// A straight edge of a drawing's outline, on the page.
struct PageSegment {
  pdf::PdfPoint a;
  pdf::PdfPoint b;
};

// Places the requests in order inside `box`; `centre` is the middle of the
// drawing, which badges and moved lines keep away from. A line that would lie
// on one of the outline's edges moves aside like one that lies on another
// line, so that the outline stays in view.
MarkPlacement place_marks(const pdf::PdfRect& box, pdf::PdfPoint centre,
                          const std::vector<MarkRequest>& requests,
                          const std::vector<PageSegment>& outline = {});

// The rectangles a placed mark covers: its label disc or badge first, then for
// a line its two arrowheads.
std::vector<pdf::PdfRect> mark_boxes(const PlacedMark& mark, std::string_view label);

// The radius of a mark's disc: 8 on lines and for short badge labels, else 10.
double mark_disc_radius(bool line, std::string_view label);

// Half the width of the disc (or of the pill, for a label too wide for it).
double mark_disc_half_width(double radius, std::string_view label);

bool rects_overlap(const pdf::PdfRect& a, const pdf::PdfRect& b);
bool rect_inside(const pdf::PdfRect& inner, const pdf::PdfRect& outer);

}  // namespace loomaris::flats
