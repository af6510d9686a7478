#include "flats/marks.hpp"

#include <cmath>

#include "flats/mark_placement.hpp"
#include "pdf/drawing.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::flats {

namespace {

// Holds v inside [lo, hi]; on a page too small for that span, its middle.
double clamp_to(double v, double lo, double hi) {
  if (hi < lo) return (lo + hi) / 2;
  return v < lo ? lo : (v > hi ? hi : v);
}

// The label in white bold 8 pt centred on (x, y), its baseline 2.9 below.
void draw_disc_label(pdf::PdfDocument& doc, double x, double y, std::string_view label) {
  double w = pdf::measure_text_width(label, true, 8);
  pdf::draw_text(doc, x - w / 2, y - 2.9, pdf::PdfFontId::Bold, 8, pdf::WHITE, label, 0);
}

// The disc of radius r under a label, or a pill as wide as the label when it
// would not fit the disc, so that no part of the white label falls outside.
void fill_label_disc(pdf::PdfDocument& doc, double x, double y, double r, pdf::PdfColour colour,
                     std::string_view label) {
  const double half = mark_disc_half_width(r, label);
  if (half == r) {
    pdf::fill_circle(doc, x, y, r, colour);
    return;
  }
  const double w = 2 * half;
  pdf::set_fill_colour(doc, colour);
  pdf::rounded_rect_path(doc, x - w / 2, y - r, w, 2 * r, r);
  pdf::append_content_line(doc, "f");
}

}  // namespace

void place_callout_badge(pdf::PdfDocument& doc, double anchor_x, double anchor_y, double centre_x,
                         double centre_y, std::string_view label) {
  const double r = mark_disc_radius(false, label);
  const double lo_x = doc.margin + r;
  const double hi_x = doc.page_width - doc.margin - r;
  const double lo_y = pdf::bottom_limit(doc) + r;
  const double hi_y = doc.page_height - 96;

  double dx = anchor_x - centre_x;
  double dy = anchor_y - centre_y;
  double distance = std::hypot(dx, dy);
  double ux = 1.0;
  double uy = 0.4;
  if (distance >= 1) {
    ux = dx / distance;
    uy = dy / distance;
  }
  pdf::PdfPoint p{clamp_to(anchor_x + 30 * ux, lo_x, hi_x),
                  clamp_to(anchor_y + 30 * uy, lo_y, hi_y)};
  auto crowded = [&] {
    for (pdf::PdfPoint other : doc.placed_badges) {
      if (std::hypot(other.x - p.x, other.y - p.y) < 19) return true;
    }
    return false;
  };
  for (int moves = 0; moves < 6; ++moves) {
    // Positions after up to five moves are tested; the sixth move is taken as it is.
    if (!crowded()) break;
    p = {clamp_to(p.x - 17 * uy, lo_x, hi_x), clamp_to(p.y + 17 * ux + 6, lo_y, hi_y)};
  }
  pdf::open_page(doc);
  doc.placed_badges.push_back(p);
  draw_callout_badge_at(doc, {anchor_x, anchor_y}, p, label);
}

void draw_callout_badge_at(pdf::PdfDocument& doc, pdf::PdfPoint anchor, pdf::PdfPoint badge,
                           std::string_view label) {
  const double r = mark_disc_radius(false, label);
  pdf::set_stroke_colour(doc, pdf::ACCENT);
  pdf::stroke_line(doc, badge.x, badge.y, anchor.x, anchor.y, 0.9);
  pdf::fill_circle(doc, anchor.x, anchor.y, 2.3, pdf::ACCENT);
  fill_label_disc(doc, badge.x, badge.y, r, pdf::INK, label);
  draw_disc_label(doc, badge.x, badge.y, label);
}

pdf::PdfPoint measure_label_point(double x1, double y1, double x2, double y2) {
  double d = std::fmax(1.0, std::hypot(x2 - x1, y2 - y1));
  double ux = (x2 - x1) / d;
  double uy = (y2 - y1) / d;
  pdf::PdfPoint m{(x1 + x2) / 2, (y1 + y2) / 2};
  if (d < 44) {
    m.x += -13 * uy;
    m.y += 13 * ux;
  }
  return m;
}

void draw_measure_line(pdf::PdfDocument& doc, double x1, double y1, double x2, double y2,
                       std::string_view label) {
  draw_measure_line_at(doc, x1, y1, x2, y2, label, measure_label_point(x1, y1, x2, y2));
}

void draw_measure_line_at(pdf::PdfDocument& doc, double x1, double y1, double x2, double y2,
                          std::string_view label, pdf::PdfPoint label_at, bool heads_outside) {
  pdf::set_stroke_colour(doc, pdf::ACCENT);
  pdf::stroke_line(doc, x1, y1, x2, y2, 0.95);
  pdf::set_fill_colour(doc, pdf::ACCENT);
  double d = std::fmax(1.0, std::hypot(x2 - x1, y2 - y1));
  // Outside the ends they point inwards, onto a line too short to hold them.
  double head = heads_outside ? -7 : 7;
  double ux = (x2 - x1) / d;
  double uy = (y2 - y1) / d;
  double nx = -2.6 * uy;
  double ny = 2.6 * ux;
  pdf::fill_polygon(doc, {{x1, y1},
                          {x1 + head * ux + nx, y1 + head * uy + ny},
                          {x1 + head * ux - nx, y1 + head * uy - ny}});
  pdf::fill_polygon(doc, {{x2, y2},
                          {x2 - head * ux + nx, y2 - head * uy + ny},
                          {x2 - head * ux - nx, y2 - head * uy - ny}});
  fill_label_disc(doc, label_at.x, label_at.y, 8, pdf::ACCENT, label);
  draw_disc_label(doc, label_at.x, label_at.y, label);
}

}  // namespace loomaris::flats
