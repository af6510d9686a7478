/*
 * Turns recorded marks into places and table text for the drawings of a garment. Coordinates pass
 * through one rule that accepts fractions and percentages, and a point without its own pair falls
 * back to the anchor for its name. Callouts are matched by id with the snapshot's operations and
 * BOM lines to fill the table's cells. No state is kept between calls, but a located position
 * points at the caller's PomView, which has to outlive it.
 */
#include "lab/document/flat_marks.hpp"

#include <algorithm>
#include <cmath>

#include "lab/document/page_text.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/table.hpp"
#include "text/number_text.hpp"

namespace loomaris::lab {

// The box's width and height must not be negative, since std::clamp requires its lower bound not
// to exceed the upper.
pdf::PdfPoint clamp_to_box(pdf::PdfPoint p, const pdf::PdfRect& box) {
  return {std::clamp(p.x, box.x, box.x + box.width), std::clamp(p.y, box.y, box.y + box.height)};
}

// 45 becomes 0.45, while exactly 1 stays the far edge of the frame. Negative values pass
// unchanged, so callers clamp where a mark must stay inside.
double frame_fraction(double value) {
  return value > 1 ? value / 100 : value;
}

namespace {

std::optional<double> optional_fraction(const std::optional<double>& v) {
  if (!v) return std::nullopt;
  return frame_fraction(*v);
}

}  // namespace

std::optional<PomDiagramPosition> locate_pom_on_diagram(std::string_view class_key,
                                                        const PomView& pom) {
  PomDiagramPosition p;
  p.pom = &pom;
  // One coordinate alone is not used; the anchor then supplies the whole position, far end
  // included.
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

std::string callout_operation_text(const CalloutView& callout, const SnapshotView& snapshot) {
  if (!callout.construction_op_id) return {};
  for (const OpView& op : snapshot.construction) {
    if (op.id == *callout.construction_op_id) return "Op " + text::int_to_text(op.op_no);
  }
  return {};
}

// Codes follow the order of the callout's ids. An id with no BOM line adds nothing, and the break
// takes one code per id.
std::string callout_bom_text(const CalloutView& callout, const SnapshotView& snapshot) {
  std::vector<std::string> codes;
  for (int64_t id : callout.bom_line_ids) {
    for (const BomView& line : snapshot.bom) {
      if (line.id == id) {
        codes.push_back(line.line_code);
        break;
      }
    }
  }
  return join_texts(codes, ", ");
}

void draw_callout_table(pdf::PdfDocument& doc, const std::vector<CalloutView>& callouts,
                        const SnapshotView& snapshot) {
  if (callouts.empty()) {
    pdf::draw_paragraph(doc, "No callouts recorded for this view.");
    return;
  }
  std::vector<pdf::TableRow> rows;
  for (const CalloutView& c : callouts) {
    rows.push_back({c.callout_code, c.view, c.feature, callout_operation_text(c, snapshot),
                    callout_bom_text(c, snapshot)});
  }
  pdf::draw_table(doc, {{36}, {52}, {255}, {70}, {110}},
                  {"Code", "View", "Feature", "Constr.", "BOM"}, rows, 8.5);
}

}  // namespace loomaris::lab
