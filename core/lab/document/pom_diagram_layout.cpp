/*
 * Works out where the measuring marks go on the front and back views, and later draws a panel from
 * that result. Each view's points become mark requests, which are placed together within the
 * panel's box; points of measure that got no mark are gathered into a note. When there is such a
 * note, the whole layout is done a second time with less height. The layout keeps pointers to the
 * caller's points and the snapshot's points of measure, so both must outlive it.
 */
#include "lab/document/pom_diagram_layout.hpp"

#include <algorithm>
#include <cmath>

#include "flats/marks.hpp"
#include "pdf/text_fit.hpp"

namespace loomaris::lab {

namespace {

constexpr double kNoteSize = 7.5;
constexpr double kNotePitch = 9;
constexpr size_t kNoteMostLines = 3;
constexpr double kNoteWidth = 495.89 - 16;

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

std::vector<std::string> note_lines(const std::vector<const PomView*>& not_drawn) {
  if (not_drawn.empty()) return {};
  std::string text = "Not drawn on the flat (no place on this drawing; see the key): ";
  for (size_t i = 0; i < not_drawn.size(); ++i) {
    if (i > 0) text += ", ";
    text += not_drawn[i]->code + " " + not_drawn[i]->name;
  }
  std::vector<std::string> lines = pdf::break_text_lines(text, false, kNoteSize, kNoteWidth);
  // A longer note is cut to three lines. The last of them may already be full, so it is fitted
  // again once the "…" is added.
  if (lines.size() > kNoteMostLines) {
    lines.resize(kNoteMostLines);
    lines.back() =
        pdf::fit_text_with_ellipsis(lines.back() + " \u2026", false, kNoteSize, kNoteWidth);
  }
  return lines;
}

// The page point of a point given as fractions of the frame.
pdf::PdfPoint panel_point(const PomViewPanel& panel, double fx, double fy) {
  // Photo fractions count down from the top edge while page coordinates grow upwards, hence the
  // subtraction: in a photo at y 100 and 200 high, a fraction of 0.25 lands at 250. Fractions
  // outside 0 to 1 are held at the photo's edge, and points on the flat are held inside the box.
  if (panel.photo_asset) {
    return {panel.photo.x + clamp01(fx) * panel.photo.width,
            panel.photo.y + panel.photo.height - clamp01(fy) * panel.photo.height};
  }
  return clamp_to_box(flats::flat_to_page(panel.flat, {fx, fy}), panel.box);
}

PomViewPanel lay_out_panel(const pdf::PdfDocument& doc, const SnapshotView& snapshot,
                           const flats::FlatSketch& sketch,
                           const std::vector<PomDiagramPosition>& points, const std::string& view,
                           double x, double width, double height) {
  PomViewPanel panel;
  panel.view = view;
  panel.x = x;
  panel.width = width;
  panel.box = {x, kPomDiagramTop - height, width, height};
  const std::string_view role = view == "front" ? "flat_front" : "flat_back";
  auto photo = std::find_if(snapshot.assets.begin(), snapshot.assets.end(),
                            [&](const AssetView& a) { return a.role == role; });
  pdf::PdfPoint centre;
  if (photo != snapshot.assets.end()) {
    // A linked photo for which no rectangle comes back leaves photo_asset unset, and the panel
    // then falls back to the vector flat just as if no photo were linked.
    if (auto r = pdf::fitted_image_rect(doc, photo->asset_id, x, kPomDiagramTop, width, height)) {
      panel.photo_asset = photo->asset_id;
      panel.photo = *r;
      centre = {r->x + r->width / 2, r->y + r->height / 2};
    }
  }
  if (!panel.photo_asset) {
    panel.flat = flats::fit_flat_view(view == "back" ? sketch.back : sketch.front, x,
                                      kPomDiagramTop, width, height);
    centre = {panel.flat.cx, panel.flat.cy};
  }
  std::vector<flats::MarkRequest> requests;
  for (const PomDiagramPosition& p : points) {
    if (p.view != view) continue;
    // The point and its request are added in the same pass, which keeps their indexes equal.
    // Drawing and the search for undrawn points both look up panel.points by a mark's request
    // number.
    panel.points.push_back(&p);
    flats::MarkRequest r;
    r.from = panel_point(panel, p.x, p.y);
    // A second end needs both coordinates; with only one of them the point stays a single spot.
    if (p.x2 && p.y2) r.to = panel_point(panel, *p.x2, *p.y2);
    r.label = p.pom->code;
    r.label_left = p.label_left;
    requests.push_back(std::move(r));
  }
  std::vector<flats::PageSegment> edges;
  // Only the vector flat has an outline to hand over as edges. The modulo closes each polygon:
  // with four corners the last edge runs from corner 3 back to corner 0.
  if (!panel.photo_asset) {
    for (const auto& polygon : (view == "back" ? sketch.back : sketch.front).outline) {
      for (size_t i = 0; i < polygon.size(); ++i) {
        edges.push_back({flats::flat_to_page(panel.flat, polygon[i]),
                         flats::flat_to_page(panel.flat, polygon[(i + 1) % polygon.size()])});
      }
    }
  }
  panel.marks = flats::place_marks(panel.box, centre, requests, edges);
  return panel;
}

PomDiagramLayout lay_out_with_height(const pdf::PdfDocument& doc, const SnapshotView& snapshot,
                                     const flats::FlatSketch& sketch,
                                     const std::vector<PomDiagramPosition>& points, double height) {
  PomDiagramLayout layout;
  const bool front = std::any_of(points.begin(), points.end(),
                                 [](const PomDiagramPosition& p) { return p.view == "front"; });
  const bool back = std::any_of(points.begin(), points.end(),
                                [](const PomDiagramPosition& p) { return p.view == "back"; });
  // The two panels span 40 to 280.945 and 294.945 to 535.89, with 14 between them, and so end
  // where the single wide panel does.
  if (front && back) {
    layout.panels.push_back(
        lay_out_panel(doc, snapshot, sketch, points, "front", 40, 240.945, height));
    layout.panels.push_back(
        lay_out_panel(doc, snapshot, sketch, points, "back", 40 + 254.945, 240.945, height));
  } else if (!points.empty()) {
    layout.panels.push_back(
        lay_out_panel(doc, snapshot, sketch, points, back ? "back" : "front", 40, 495.89, height));
  }
  for (const PomView& pom : snapshot.poms) {
    bool drawn = false;
    for (const PomViewPanel& panel : layout.panels) {
      for (const flats::PlacedMark& m : panel.marks.placed) {
        // Compared by address, so the points must refer to the entries of this very snapshot; an
        // equal copy would count as not drawn.
        drawn = drawn || panel.points[m.request]->pom == &pom;
      }
    }
    if (!drawn) layout.not_drawn.push_back(&pom);
  }
  layout.not_drawn_lines = note_lines(layout.not_drawn);
  return layout;
}

}  // namespace

PomDiagramLayout lay_out_pom_diagram(const pdf::PdfDocument& doc, const SnapshotView& snapshot,
                                     const flats::FlatSketch& sketch,
                                     const std::vector<PomDiagramPosition>& points) {
  PomDiagramLayout layout = lay_out_with_height(doc, snapshot, sketch, points, kPomDiagramHeight);
  // The full height is kept when every point of measure was drawn, or when there is no panel to
  // shrink.
  if (layout.panels.empty() || layout.not_drawn.empty()) return layout;
  // Room under the drawing for the note; the smaller drawing is placed again
  // and its own note kept.
  const double reserve = kNotePitch * static_cast<double>(layout.not_drawn_lines.size());
  return lay_out_with_height(doc, snapshot, sketch, points, kPomDiagramHeight - reserve);
}

void draw_pom_view_panel(pdf::PdfDocument& doc, const flats::FlatSketch& sketch,
                         const PomViewPanel& panel) {
  if (panel.photo_asset) {
    // The photo must be drawn with the same box that lay_out_panel used to find its rectangle,
    // because the marks were placed on that rectangle.
    pdf::draw_image_fitted(doc, *panel.photo_asset, panel.x, kPomDiagramTop, panel.width,
                           panel.box.height);
  } else {
    flats::draw_flat_view_at(doc, panel.view == "back" ? sketch.back : sketch.front, panel.flat,
                             pdf::WHITE);
  }
  for (const flats::PlacedMark& m : panel.marks.placed) {
    const std::string& label = panel.points[m.request]->pom->code;
    doc.placed_badges.push_back(m.label);
    if (!m.line) {
      flats::draw_callout_badge_at(doc, m.from, m.label, label);
      continue;
    }
    // Shifts of up to 0.5 count as not moved. The test also keeps the divisions by d below away
    // from zero.
    const bool moved = std::hypot(m.a.x - m.from.x, m.a.y - m.from.y) > 0.5;
    if (moved) {
      // Witness lines from the landmarks to just past the moved line's ends.
      const double d = std::hypot(m.a.x - m.from.x, m.a.y - m.from.y);
      const double ux = (m.a.x - m.from.x) / d;
      const double uy = (m.a.y - m.from.y) / d;
      pdf::set_stroke_colour(doc, pdf::FOOTER_GREY);
      // Each dashed line runs 3 beyond the moved end: from (100, 200) to a line end at (100, 212),
      // d is 12, the direction is (0, 1) and the dashes stop at (100, 215). The second end uses
      // the first end's direction.
      pdf::stroke_dashed_line(doc, m.from.x, m.from.y, m.a.x + 3 * ux, m.a.y + 3 * uy);
      pdf::stroke_dashed_line(doc, m.to.x, m.to.y, m.b.x + 3 * ux, m.b.y + 3 * uy);
    }
    flats::draw_measure_line_at(doc, m.a.x, m.a.y, m.b.x, m.b.y, label, m.label, m.heads_outside);
  }
}

}  // namespace loomaris::lab
