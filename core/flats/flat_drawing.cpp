/*
 * Places a garment view, given as points in fractions of a fixed frame, on a PDF page and draws
 * it. A placement ties the frame point (fx, fy) to the page point (cx, cy) with one scale; the two
 * fit functions compute it for a box or a circle, and flat_to_page applies it to the points drawn.
 * Only the outline decides the fit; details and circles follow it.
 */
#include "flats/flat_drawing.hpp"

#include <cmath>
#include <limits>

#include "pdf/drawing.hpp"

namespace loomaris::flats {

namespace {

std::vector<pdf::PdfPoint> to_page(const FlatPlacement& placement,
                                   const std::vector<FramePoint>& points) {
  std::vector<pdf::PdfPoint> out;
  out.reserve(points.size());
  for (FramePoint p : points) out.push_back(flat_to_page(placement, p));
  return out;
}

}  // namespace

// Frame y grows downwards and page y upwards, hence the minus. At scale 0.5 a point 100 frame
// units below fy lands 50 page units below cy.
pdf::PdfPoint flat_to_page(const FlatPlacement& placement, FramePoint p) {
  return {placement.cx + (p.x * kFlatFrameWidth - placement.fx) * placement.scale,
          placement.cy - (p.y * kFlatFrameHeight - placement.fy) * placement.scale};
}

FlatPlacement fit_flat_view(const FlatView& view, double x, double top, double box_width,
                            double box_height) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Reversed infinities let the first real number replace both ends; an axis that gets none keeps
  // min above max, which the test after the loop detects.
  double min_x = kInf, min_y = kInf, max_x = -kInf, max_y = -kInf;
  for (const auto& polygon : view.outline) {
    for (FramePoint p : polygon) {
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
  // One axis without numbers is enough to fall back to the whole frame on both.
  if (min_x > max_x || min_y > max_y) {
    min_x = 0;
    min_y = 0;
    max_x = kFlatFrameWidth;
    max_y = kFlatFrameHeight;
  }
  // The margin is in frame units, so it shrinks with the drawing. It also keeps both spans at 52
  // or more, so a single-point outline does not divide by zero.
  min_x -= 26;
  min_y -= 26;
  max_x += 26;
  max_y += 26;

  FlatPlacement placement;
  placement.cx = x + box_width / 2;
  placement.cy = top - box_height / 2;
  // The smaller ratio fits both ways: a 200 by 300 outline becomes 252 by 352, and in a 126 by 352
  // box the scale is 0.5, not 1.
  placement.scale =
      pdf::min_ignoring_nan(box_width / (max_x - min_x), box_height / (max_y - min_y));
  placement.fx = (min_x + max_x) / 2;
  placement.fy = (min_y + max_y) / 2;
  return placement;
}

FlatPlacement fit_flat_view_in_circle(const FlatView& view, double cx, double cy, double radius) {
  double min_x = kFlatFrameWidth, min_y = kFlatFrameHeight, max_x = 0, max_y = 0;
  bool any = false;
  for (const auto& polygon : view.outline) {
    for (FramePoint p : polygon) {
      // Drops the whole point when either coordinate is NaN, where the box fit still uses the good
      // one.
      if (std::isnan(p.x) || std::isnan(p.y)) continue;
      min_x = std::fmin(min_x, p.x * kFlatFrameWidth);
      max_x = std::fmax(max_x, p.x * kFlatFrameWidth);
      min_y = std::fmin(min_y, p.y * kFlatFrameHeight);
      max_y = std::fmax(max_y, p.y * kFlatFrameHeight);
      any = true;
    }
  }
  if (!any) {
    min_x = 0;
    min_y = 0;
    max_x = kFlatFrameWidth;
    max_y = kFlatFrameHeight;
  }
  FlatPlacement placement;
  placement.cx = cx;
  placement.cy = cy;
  placement.fx = (min_x + max_x) / 2;
  placement.fy = (min_y + max_y) / 2;
  // The farthest outline point from the middle sets the scale, so that a
  // T-pose's sleeve ends stay inside the circle, not only its bounding box.
  double farthest = 1;
  for (const auto& polygon : view.outline) {
    for (FramePoint p : polygon) {
      double d =
          std::hypot(p.x * kFlatFrameWidth - placement.fx, p.y * kFlatFrameHeight - placement.fy);
      // Starting from 1 keeps the divisor above zero when all points coincide.
      if (!std::isnan(d)) farthest = std::fmax(farthest, d);
    }
  }
  // Half the diagonal puts the frame's corners on the circle: a 300 by 400 frame gives 250.
  if (!any) farthest = std::hypot(kFlatFrameWidth, kFlatFrameHeight) / 2;
  placement.scale = radius / farthest;
  return placement;
}

void draw_flat_view_at(pdf::PdfDocument& doc, const FlatView& view, const FlatPlacement& placement,
                       pdf::PdfColour fill) {
  // All fills come before any outline, so one polygon's fill cannot cover the edge of another that
  // it overlaps.
  for (const auto& polygon : view.outline) {
    pdf::set_fill_colour(doc, fill);
    pdf::fill_polygon(doc, to_page(placement, polygon));
  }
  pdf::set_stroke_colour(doc, pdf::INK);
  for (const auto& polygon : view.outline) {
    // Line widths are not multiplied by the scale, so small drawings keep the same line weight.
    pdf::stroke_polyline(doc, to_page(placement, polygon), pdf::PathClose::Closed,
                         pdf::LineDash::Solid, 1.35);
  }
  for (const FlatDetail& detail : view.details) {
    pdf::set_stroke_colour(doc, detail.dash ? pdf::DETAIL_GREY : pdf::INK);
    pdf::stroke_polyline(doc, to_page(placement, detail.pts),
                         detail.closed ? pdf::PathClose::Closed : pdf::PathClose::Open,
                         detail.dash ? pdf::LineDash::Dashed : pdf::LineDash::Solid, 0.7);
  }
  // The last detail may have left the grey set, so the ink is chosen again.
  pdf::set_stroke_colour(doc, pdf::INK);
  for (const FlatCircle& circle : view.circles) {
    pdf::PdfPoint centre = flat_to_page(placement, {circle.x, circle.y});
    double r = circle.r * kFlatFrameWidth * placement.scale;
    // Circles that would shrink below a radius of 1.6 are drawn at 1.6 to stay visible.
    pdf::stroke_circle(doc, centre.x, centre.y, r > 1.6 ? r : 1.6, 0.9);
  }
}

// Returns the placement so that a caller can put further marks on the same drawing through
// flat_to_page.
FlatPlacement draw_flat_view(pdf::PdfDocument& doc, const FlatView& view, double x, double top,
                             double box_width, double box_height, pdf::PdfColour fill) {
  const FlatPlacement placement = fit_flat_view(view, x, top, box_width, box_height);
  draw_flat_view_at(doc, view, placement, fill);
  return placement;
}

}  // namespace loomaris::flats
