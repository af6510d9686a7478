// Drawing a flat sketch view into a box on a PDF page. A view is held in the
// 768 x 512 drawing frame of the flats as fractions (x of 768 from the left, y
// of 512 from the top); the returned placement maps further frame points
// (callout anchors, measurement ends) onto the page.
#pragma once

#include <vector>

#include "flats/flat_view.hpp"
#include "pdf/document.hpp"

namespace loomaris::flats {

// Where a view was drawn: page centre of the box, page points per frame unit,
// and the frame point drawn at the box centre.
struct FlatPlacement {
  double cx = 0;
  double cy = 0;
  double scale = 0;
  double fx = 0;
  double fy = 0;
};

// The page point of a frame point given as fractions.
pdf::PdfPoint flat_to_page(const FlatPlacement& placement, FramePoint frame_fraction);

// Where draw_flat_view puts the view in that box, without drawing it.
FlatPlacement fit_flat_view(const FlatView& view, double x, double top, double box_width,
                            double box_height);

// The view centred on (cx, cy), scaled so that every outline point lies within
// `radius` of it: a flat drawn on a disc stays on the disc.
FlatPlacement fit_flat_view_in_circle(const FlatView& view, double cx, double cy, double radius);

// Draws the view where the placement puts it, as draw_flat_view does.
void draw_flat_view_at(pdf::PdfDocument& doc, const FlatView& view, const FlatPlacement& placement,
                       pdf::PdfColour fill);

// Fits the outline's bounds, padded by 26 frame units (the whole frame when
// there is no outline), into the box - flats may be enlarged - and draws the
// outlines filled and stroked in ink, the details (dashed ones grey) and the
// circles.
FlatPlacement draw_flat_view(pdf::PdfDocument& doc, const FlatView& view, double x, double top,
                             double box_width, double box_height, pdf::PdfColour fill);

}  // namespace loomaris::flats
