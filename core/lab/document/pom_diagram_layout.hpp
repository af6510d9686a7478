// The left part of the points-of-measure page worked out before it is drawn:
// which views get a panel, where each panel's flat (or linked flat photo)
// goes, where every measuring line, label and badge sits, and which points of
// measure have no place on the drawing and are named under it instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "flats/flat_drawing.hpp"
#include "flats/flat_sketch.hpp"
#include "flats/mark_placement.hpp"
#include "lab/document/flat_marks.hpp"
#include "lab/views/snapshot_view.hpp"
#include "pdf/document.hpp"
#include "pdf/drawing.hpp"

namespace loomaris::lab {

struct PomViewPanel {
  std::string view;  // "front" or "back"
  double x = 0;
  double width = 0;
  pdf::PdfRect box;                               // the drawing box: every mark lies inside it
  std::optional<int64_t> photo_asset;             // a linked flat photo, drawn instead of the flat
  pdf::PdfRect photo;                             // where that photo goes
  flats::FlatPlacement flat;                      // where the vector flat goes otherwise
  std::vector<const PomDiagramPosition*> points;  // this view's points, in list order
  flats::MarkPlacement marks;                     // request i stands for points[i]
};

struct PomDiagramLayout {
  std::vector<PomViewPanel> panels;  // none when no point was placed
  // The points of measure the drawing leaves out, in list order: no
  // coordinates and no anchor, a view without a panel, or no free room.
  std::vector<const PomView*> not_drawn;
  std::vector<std::string> not_drawn_lines;  // the note under the drawing
};

inline constexpr double kPomDiagramTop = 467.28;
inline constexpr double kPomDiagramHeight = 385.28;

// The layout of the snapshot's points on the sketch; `doc` supplies the
// loaded photos.
PomDiagramLayout lay_out_pom_diagram(const pdf::PdfDocument& doc, const SnapshotView& snapshot,
                                     const flats::FlatSketch& sketch,
                                     const std::vector<PomDiagramPosition>& points);

// Draws one panel's flat or photo and its marks.
void draw_pom_view_panel(pdf::PdfDocument& doc, const flats::FlatSketch& sketch,
                         const PomViewPanel& panel);

}  // namespace loomaris::lab
