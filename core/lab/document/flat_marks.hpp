// What the flats pages of the technical pack draw on a garment's views: where
// a point of measure sits on the diagram, and the table of callouts with their
// operations and BOM lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flats/flat_drawing.hpp"
#include "flats/flat_sketch.hpp"
#include "lab/views/snapshot_view.hpp"
#include "pdf/document.hpp"
#include "pdf/drawing.hpp"

namespace loomaris::lab {

// Where one point of measure sits: fractions of the drawing frame (x from the
// left, y from the top); a measuring line when both far-end coordinates are
// there.
struct PomDiagramPosition {
  double x = 0;
  double y = 0;
  std::optional<double> x2;
  std::optional<double> y2;
  std::string view;
  bool label_left = false;
  const PomView* pom = nullptr;
};

// From the POM's own coordinates when it has both x and y (values above 1 are
// percentages), on its view or "front"; else from the flats' anchor for its
// name; none when neither places it.
std::optional<PomDiagramPosition> locate_pom_on_diagram(std::string_view class_key,
                                                        const PomView& pom);

// The callouts as a table across the page at the cursor (code, view, feature,
// operation, BOM lines), or the one sentence for none.
void draw_callout_table(pdf::PdfDocument& doc, const std::vector<CalloutView>& callouts,
                        const SnapshotView& snapshot);

// "Op {}" of the callout's operation, empty when it names none of the snapshot's.
std::string callout_operation_text(const CalloutView& callout, const SnapshotView& snapshot);
// The line codes of the callout's BOM lines joined with ", ".
std::string callout_bom_text(const CalloutView& callout, const SnapshotView& snapshot);

// The point held inside the rectangle: marks placed from coordinates beyond
// the drawing frame stay on the drawing instead of running across the page.
pdf::PdfPoint clamp_to_box(pdf::PdfPoint p, const pdf::PdfRect& box);

// A coordinate above 1 is a percentage.
double frame_fraction(double value);

}  // namespace loomaris::lab
