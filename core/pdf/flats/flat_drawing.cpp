/*
 * Fits a view, given in fractions of a fixed frame, into a box on a PDF page and draws it there.
 * draw_flat_view measures the outline, derives one placement from it and sends each point through
 * flat_to_page, so outline, details and circles stay in register. The placement is returned so
 * that a caller can map further points of the same view in the same way.
 */
#include "pdf/flats/flat_drawing.hpp"

#include <cmath>
#include <limits>

#include "pdf/drawing.hpp"

namespace loomaris::pdf {

namespace {

using flats::kFlatFrameHeight;
using flats::kFlatFrameWidth;

std::vector<PdfPoint> to_page(const FlatPlacement& placement,
                              const std::vector<flats::FramePoint>& points) {
  std::vector<PdfPoint> out;
  out.reserve(points.size());
  for (flats::FramePoint p : points) out.push_back(flat_to_page(placement, p));
  return out;
}

}  // namespace

PdfPoint flat_to_page(const FlatPlacement& placement, flats::FramePoint p) {
  // The frame point (fx, fy) lands on (cx, cy). The minus in y turns the frame's downward axis
  // into the page's upward one.
  return {placement.cx + (p.x * kFlatFrameWidth - placement.fx) * placement.scale,
          placement.cy - (p.y * kFlatFrameHeight - placement.fy) * placement.scale};
}

FlatPlacement draw_flat_view(PdfDocument& doc, const flats::FlatView& view, double x, double top,
                             double box_width, double box_height, PdfColour fill) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Only the outline is measured; details and circles have no influence on the scale. Starting
  // from crossed infinities, bounds that stay crossed mean that no usable coordinate was found,
  // and the whole frame is taken instead.
  double min_x = kInf, min_y = kInf, max_x = -kInf, max_y = -kInf;
  for (const auto& polygon : view.outline) {
    for (flats::FramePoint p : polygon) {
      double fx = p.x * kFlatFrameWidth;
      double fy = p.y * kFlatFrameHeight;
      if (!std::isnan(fx)) {
        min_x = std::fmin(min_x, fx);
        max_x = std::fmax(max_x, fx);
      }
      if (!std::isnan(fy)) {
        min_y = std::fmin(min_y, fy);
        max_y = std::fmax(max_y, fy);
      }
    }
  }
  if (min_x > max_x || min_y > max_y) {
    min_x = 0;
    min_y = 0;
    max_x = kFlatFrameWidth;
    max_y = kFlatFrameHeight;
  }
  // The margin also keeps the extent above zero for an outline of a single point. Bounds of 100 to
  // 300 become 74 to 326, 252 wide.
  min_x -= 26;
  min_y -= 26;
  max_x += 26;
  max_y += 26;

  FlatPlacement placement;
  placement.cx = x + box_width / 2;
  placement.cy = top - box_height / 2;
  // One scale for both axes keeps the proportions: ratios of 0.5 across and 0.75 down give 0.5.
  placement.scale = min_ignoring_nan(box_width / (max_x - min_x), box_height / (max_y - min_y));
  placement.fx = (min_x + max_x) / 2;
  placement.fy = (min_y + max_y) / 2;

  // The fills are finished before the first stroke, so no polygon's fill covers a neighbour's
  // line.
  for (const auto& polygon : view.outline) {
    set_fill_colour(doc, fill);
    fill_polygon(doc, to_page(placement, polygon));
  }
  set_stroke_colour(doc, INK);
  for (const auto& polygon : view.outline) {
    stroke_polyline(doc, to_page(placement, polygon), PathClose::Closed, LineDash::Solid, 1.35);
  }
  for (const flats::FlatDetail& detail : view.details) {
    set_stroke_colour(doc, detail.dash ? DETAIL_GREY : INK);
    stroke_polyline(doc, to_page(placement, detail.pts),
                    detail.closed ? PathClose::Closed : PathClose::Open,
                    detail.dash ? LineDash::Dashed : LineDash::Solid, 0.7);
  }
  // The last detail may have left the stroke grey.
  set_stroke_colour(doc, INK);
  for (const flats::FlatCircle& circle : view.circles) {
    PdfPoint centre = flat_to_page(placement, {circle.x, circle.y});
    double r = circle.r * kFlatFrameWidth * placement.scale;
    // Small circles are held at a radius of 1.6 so that they stay visible; a NaN radius fails the
    // comparison and gets 1.6 too.
    stroke_circle(doc, centre.x, centre.y, r > 1.6 ? r : 1.6, 0.9);
  }
  return placement;
}

}  // namespace loomaris::pdf
