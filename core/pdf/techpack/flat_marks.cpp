/*
 * Turns fractional positions on a garment picture into marks on the page, and callouts into table
 * rows. A measurement's position comes from its own diagram fields or from an anchor for the
 * garment class; draw_pom_diagram_view then scales the positions of one view onto a photo, or onto
 * the sketch when no photo can be drawn. A position with a second point becomes a measuring line,
 * one without becomes a badge. Measuring labels go through the document's placed_badges list, so
 * the order of drawing decides which label keeps its usual place. The callout helpers look up
 * operations and BOM lines by id in the snapshot.
 */
#include "pdf/techpack/flat_marks.hpp"

#include <algorithm>
#include <cmath>

#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/flats/marks.hpp"
#include "pdf/table.hpp"
#include "pdf/techpack/page_text.hpp"
#include "text/number_text.hpp"

namespace loomaris::pdf {

namespace {

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

}  // namespace

PdfPoint clamp_to_box(PdfPoint p, const PdfRect& box) {
  return {std::clamp(p.x, box.x, box.x + box.width), std::clamp(p.y, box.y, box.y + box.height)};
}

// Takes fractions and percentages alike: 45 gives 0.45, and 0.45 stays. Exactly 1 is the whole
// frame, not one percent, and 150 still gives 1.5, so callers that need to stay inside the frame
// clamp afterwards.
double frame_fraction(double value) {
  return value > 1 ? value / 100 : value;
}

namespace {

// The label disc of a measuring line: where draw_measure_line puts it, or
// further along the line when a disc or badge already placed on the page lies
// within 17 pt of that; recorded with the page's badges so that later marks
// keep clear of it too. Lines that share their middle (a shoulder and a neck
// measured on one level) would otherwise stack their labels.
PdfPoint place_measure_label(PdfDocument& doc, PdfPoint a, PdfPoint b) {
  const PdfPoint usual = measure_label_point(a.x, a.y, b.x, b.y);
  auto clear = [&](PdfPoint p) {
    for (const PdfPoint& other : doc.placed_badges) {
      if (std::hypot(other.x - p.x, other.y - p.y) < 17) return false;
    }
    return true;
  };
  PdfPoint chosen = usual;
  if (!clear(usual)) {
    // The label's offset from the middle of the line, kept at the other positions so that the
    // label slides parallel to it. With a at (100, 300) and b at (200, 300), t = 0.3 moves the
    // label from x 150 to 130. When all four positions are taken too, the usual one stands.
    const PdfPoint aside{usual.x - (a.x + b.x) / 2, usual.y - (a.y + b.y) / 2};
    for (double t : {0.3, 0.7, 0.2, 0.8}) {
      PdfPoint p{a.x + t * (b.x - a.x) + aside.x, a.y + t * (b.y - a.y) + aside.y};
      if (clear(p)) {
        chosen = p;
        break;
      }
    }
  }
  doc.placed_badges.push_back(chosen);
  return chosen;
}

void draw_measure(PdfDocument& doc, PdfPoint a, PdfPoint b, std::string_view label) {
  draw_measure_line_at(doc, a.x, a.y, b.x, b.y, label, place_measure_label(doc, a, b));
}

std::optional<double> optional_fraction(const std::optional<double>& v) {
  if (!v) return std::nullopt;
  return frame_fraction(*v);
}

}  // namespace

// The POM's own position counts only when both diagram_x and diagram_y are set; otherwise the
// class and name must yield an anchor, or nothing is returned. Anchor coordinates are taken as
// they are, without the percentage rule. The result points at pom, which must outlive it.
std::optional<PomDiagramPosition> locate_pom_on_diagram(std::string_view class_key,
                                                        const lab::PomView& pom) {
  PomDiagramPosition p;
  p.pom = &pom;
  if (pom.diagram_x && pom.diagram_y) {
    p.x = frame_fraction(*pom.diagram_x);
    p.y = frame_fraction(*pom.diagram_y);
    p.x2 = optional_fraction(pom.diagram_x2);
    p.y2 = optional_fraction(pom.diagram_y2);
    p.view = pom.diagram_view.value_or("front");
    p.label_left = pom.diagram_label_side && *pom.diagram_label_side == "left";
    return p;
  }
  auto anchor = flats::resolve_pom_anchor(class_key, pom.name);
  if (!anchor) return std::nullopt;
  p.x = anchor->x;
  p.y = anchor->y;
  p.x2 = anchor->x2;
  p.y2 = anchor->y2;
  p.view = anchor->view;
  p.label_left = anchor->label_side == "left";
  return p;
}

void draw_pom_diagram_view(PdfDocument& doc, const std::vector<lab::AssetView>& assets,
                           const flats::FlatSketch& sketch,
                           const std::vector<PomDiagramPosition>& positions,
                           std::string_view view_name, double x, double width) {
  constexpr double kTop = 467.28;
  constexpr double kHeight = 385.28;
  std::vector<const PomDiagramPosition*> kept;
  for (const PomDiagramPosition& p : positions) {
    if (p.view == view_name) kept.push_back(&p);
  }
  const std::string_view role = view_name == "front" ? "flat_front" : "flat_back";
  auto photo = std::find_if(assets.begin(), assets.end(),
                            [&](const lab::AssetView& a) { return a.role == role; });
  if (photo != assets.end()) {
    if (auto r = draw_image_fitted(doc, photo->asset_id, x, kTop, width, kHeight)) {
      const double vx = r->x + r->width / 2;
      const double vy = r->y + r->height / 2;
      const double top = r->y + r->height;
      for (const PomDiagramPosition* p : kept) {
        const double px = r->x + clamp01(p->x) * r->width;
        // Fractions run down from the top edge while page y runs up: on a photo from y 100 to 400,
        // a fraction of 0.25 lands at 325.
        const double py = top - clamp01(p->y) * r->height;
        if (p->x2 && p->y2) {
          draw_measure(doc, {px, py},
                       {r->x + clamp01(*p->x2) * r->width, top - clamp01(*p->y2) * r->height},
                       p->pom->code);
        } else {
          place_callout_badge(doc, px, py, vx, vy, p->pom->code);
        }
      }
      return;
    }
  }
  const flats::FlatView& view = view_name == "back" ? sketch.back : sketch.front;
  const FlatPlacement placed = draw_flat_view(doc, view, x, kTop, width, kHeight, WHITE);
  const PdfRect box{x, kTop - kHeight, width, kHeight};
  for (const PomDiagramPosition* p : kept) {
    const PdfPoint a = clamp_to_box(flat_to_page(placed, {p->x, p->y}), box);
    if (!(p->x2 && p->y2)) {
      place_callout_badge(doc, a.x, a.y, placed.cx, placed.cy, p->pom->code);
      continue;
    }
    const PdfPoint b = clamp_to_box(flat_to_page(placed, {*p->x2, *p->y2}), box);
    // The floor of 1 avoids a division by zero when both ends coincide. For a at (100, 200) and b
    // at (130, 240), d is 50 and the direction (0.6, 0.8), so the dashes beyond a reach (94.6,
    // 192.8).
    const double d = std::max(1.0, std::hypot(b.x - a.x, b.y - a.y));
    const double ux = (b.x - a.x) / d;
    const double uy = (b.y - a.y) / d;
    set_stroke_colour(doc, FOOTER_GREY);
    stroke_dashed_line(doc, a.x - 9 * ux, a.y - 9 * uy, a.x, a.y);
    stroke_dashed_line(doc, b.x, b.y, b.x + 9 * ux, b.y + 9 * uy);
    draw_measure(doc, a, b, p->pom->code);
  }
}

std::string callout_operation_text(const lab::CalloutView& callout,
                                   const lab::SnapshotView& snapshot) {
  if (!callout.construction_op_id) return {};
  for (const lab::OpView& op : snapshot.construction) {
    if (op.id == *callout.construction_op_id) return "Op " + text::int_to_text(op.op_no);
  }
  return {};
}

// Codes follow the order of the callout's ids; an id without a BOM line is dropped, and a repeated
// id repeats its code.
std::string callout_bom_text(const lab::CalloutView& callout, const lab::SnapshotView& snapshot) {
  std::vector<std::string> codes;
  for (int64_t id : callout.bom_line_ids) {
    for (const lab::BomView& line : snapshot.bom) {
      if (line.id == id) {
        codes.push_back(line.line_code);
        break;
      }
    }
  }
  return join_texts(codes, ", ");
}

void draw_callout_table(PdfDocument& doc, const std::vector<lab::CalloutView>& callouts,
                        const lab::SnapshotView& snapshot) {
  if (callouts.empty()) {
    draw_paragraph(doc, "No callouts recorded for this view.");
    return;
  }
  std::vector<TableRow> rows;
  for (const lab::CalloutView& c : callouts) {
    rows.push_back({c.callout_code, c.view, c.feature, callout_operation_text(c, snapshot),
                    callout_bom_text(c, snapshot)});
  }
  // The widths are weights that sum to 523, so Feature gets 255/523 of the content width, a little
  // under half.
  draw_table(doc, {{36}, {52}, {255}, {70}, {110}}, {"Code", "View", "Feature", "Constr.", "BOM"},
             rows, 8.5);
}

}  // namespace loomaris::pdf
