// 4 · POM Diagram: the points of measure on the flats of the garment class,
// front and back side by side when both carry points, and the diagram key
// beside them; a key that does not fit goes on as a table on a continuation
// page.
#include "flats/flat_drawing.hpp"
#include "flats/flat_sketch.hpp"
#include "lab/document/flat_marks.hpp"
#include "lab/document/page_text.hpp"
#include "lab/document/pom_diagram_layout.hpp"
#include "lab/document/sections.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/table.hpp"
#include "pdf/text_fit.hpp"

namespace loomaris::lab {

namespace {

// The heading and the caption stand at fixed heights, centred on the panel. A view value other
// than "front" is headed BACK VIEW, while the caption prints the value itself, cut with an
// ellipsis when it is wider than the panel.
void draw_view_panel(pdf::PdfDocument& doc, const flats::FlatSketch& sketch,
                     const PomViewPanel& panel) {
  const double cx = panel.x + panel.width / 2;
  draw_centred_text(doc, cx, 477.28, pdf::PdfFontId::Bold, 8, pdf::MUTED,
                    panel.view == "front" ? "FRONT VIEW" : "BACK VIEW", 0.22);
  draw_pom_view_panel(doc, sketch, panel);
  draw_centred_text(doc, cx, 66, pdf::PdfFontId::Oblique, 7.5, pdf::MUTED,
                    pdf::fit_text_with_ellipsis("Technical flat \u2014 " + sketch.garment_class +
                                                    " " + panel.view + " view (T-pose)",
                                                false, 7.5, panel.width),
                    0);
}

// The points of measure the drawing leaves out, named under it, between the
// drawing box and the captions.
void draw_not_drawn_note(pdf::PdfDocument& doc, const PomDiagramLayout& layout) {
  // The second test also guards front() below, which needs at least one panel; without panels the
  // names are not printed.
  if (layout.not_drawn_lines.empty() || layout.panels.empty()) return;
  double y = layout.panels.front().box.y - 8.5;
  for (const std::string& line : layout.not_drawn_lines) {
    pdf::draw_text(doc, 48, y, pdf::PdfFontId::Oblique, 7.5, pdf::MUTED, line, 0);
    y -= 9;
  }
}

// Lists the points of measure again from the first one, including those draw_key has already set
// beside the diagram, so the table is complete in itself.
void draw_key_table(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  pdf::begin_continuation_page(doc);
  // With less than 30 units above the bottom limit there is hardly space for the 28 that the
  // heading takes, so another page is opened first.
  if (pdf::bottom_limit(doc) > doc.cursor_y - 30) pdf::begin_continuation_page(doc);
  pdf::draw_section_heading(doc, doc.margin, doc.cursor_y, "Diagram key");
  doc.cursor_y -= 28;
  doc.row_index = 0;
  std::vector<pdf::TableRow> rows;
  for (const PomView& pom : snapshot.poms) {
    rows.push_back({pom.code, pom_display_name(pom), pom.method});
  }
  pdf::draw_table(doc, {{52, pdf::ColumnAlign::Center}, {210}, {500}},
                  {"Code", "Point of measure", "How to measure"}, rows, 8.5);
}

// The key rows beside the diagram; false when they overflow.
bool draw_key(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  double y = pdf::draw_section_heading(doc, 549.89, 487.28, "Diagram key") - 8;
  if (snapshot.poms.empty()) {
    pdf::draw_wrapped_text(doc, 549.89, y, 252, "No POMs recorded.", pdf::PdfFontId::Oblique, 9,
                           pdf::MUTED);
    // An empty list counts as fitting, so no continuation page with an empty table follows.
    return true;
  }
  for (const PomView& pom : snapshot.poms) {
    // The text is drawn further right by the marker's shift, so the wrapping width shrinks by the
    // same amount and the right edge stays put for codes of different widths.
    auto lines =
        pdf::break_text_lines(pom.method, false, 8, 218 - code_marker_shift(pom.code, 8, 8, 60));
    const double h = 10.5 * static_cast<double>(lines.size()) + 20;
    // Tested before any part of the row is drawn, so a row is never cut in half; the rows above it
    // stay on the page. Three method lines give h = 10.5 * 3 + 20 = 51.5, so y must be at least
    // 109.5.
    if (y - h < 58) return false;
    const double shift = draw_code_marker(doc, 549.89, y - 7, 8, pdf::ACCENT, pom.code, 8, 2.9, 60);
    pdf::draw_text(doc, 575.89 + shift, y - 10, pdf::PdfFontId::Bold, 9.5, pdf::INK,
                   pdf::fit_text_with_ellipsis(pom_display_name(pom), true, 9.5, 222 - shift), 0);
    for (size_t k = 0; k < lines.size(); ++k) {
      pdf::draw_text(doc, 575.89 + shift, y - 23 - 10.5 * static_cast<double>(k),
                     pdf::PdfFontId::Regular, 8, pdf::MUTED, lines[k], 0);
    }
    y -= h;
  }
  return true;
}

}  // namespace

void render_pom_diagram_section(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  pdf::begin_pdf_page(doc, "4 \u00b7 POM Diagram", "Points of Measure \u2014 Diagram",
                      "Measured " +
                          snapshot.measurement_condition.value_or(
                              "condition not specified \u2014 confirm before bulk") +
                          "  |  unit " + snapshot.measurement_unit.value_or("in") +
                          "  |  not to scale  |  see graded table for values",
                      false);
  const flats::FlatSketch sketch = flats::lookup_flat_sketch(resolve_garment_class(snapshot));
  std::vector<PomDiagramPosition> points;
  for (const PomView& pom : snapshot.poms) {
    // Positions are looked up under the class of the sketch that was found, so they belong to the
    // flat being drawn. A point without a position is skipped here but still gets its row in the
    // key.
    if (auto p = locate_pom_on_diagram(sketch.garment_class, pom)) points.push_back(std::move(*p));
  }
  const PomDiagramLayout layout = lay_out_pom_diagram(doc, snapshot, sketch, points);
  if (layout.panels.empty()) {
    pdf::draw_panel(doc, 40, 487.28, 495.89, 200, pdf::PANEL, pdf::RULE);
    pdf::draw_wrapped_text(
        doc, 58, 463.28, 459.89,
        "No diagram points were placed on the flats. The graded table on the next "
        "page is the measurement record for this version.",
        pdf::PdfFontId::Regular, 9.5, pdf::INK);
  }
  for (const PomViewPanel& panel : layout.panels) draw_view_panel(doc, sketch, panel);
  draw_not_drawn_note(doc, layout);
  // The key comes last because its overflow opens a new page, and the panels and the note belong
  // on the page before it.
  if (!draw_key(doc, snapshot)) {
    draw_key_table(doc, snapshot);
    // The cursor stays where the table left it; the value 58 below is only for a key that fitted
    // on the diagram's page.
    return;
  }
  doc.cursor_y = 58;
}

}  // namespace loomaris::lab
