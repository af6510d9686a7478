// 7 · Quality & Compliance: the inspection points and the lab test matrix as
// tables on the left, the AQL panel and the sampling panel on the right. The
// sampling rows continue in a panel of their own on a continuation page when
// they pass the bottom of theirs.
#include <algorithm>

#include "pdf/drawing.hpp"
#include "pdf/table.hpp"
#include "pdf/techpack/column_flow.hpp"
#include "pdf/techpack/page_text.hpp"
#include "pdf/techpack/sections.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::pdf {

namespace {

constexpr PdfColour kAqlLine{0.72, 0.73, 0.75};
constexpr PdfColour kModeLine{0.62, 0.63, 0.66};

// Shared by both tables and by the table_opening_height call, so the height reserved for the lab
// table is worked out with the style it is drawn in.
TableStyle quality_table_style() {
  TableStyle style;
  style.min_row_height = 26;
  return style;
}

// The explanatory panel that stands in for an empty list.
double draw_empty_list_panel(PdfDocument& doc, double y, std::string_view text) {
  draw_panel(doc, 40, y, 512, 64, PANEL, RULE);
  draw_wrapped_text(doc, 56, y - 18, 480, text, PdfFontId::Oblique, 9, MUTED);
  // The panel's 64 points plus a gap of 14 give the 78 taken off, so the next block starts clear
  // of the outline.
  return y - 78;
}

// A test without a status reads "not tested" even when a result value is stored. Otherwise
// underscores in the status become blanks and the value follows unchanged: the status
// "pass_with_note" with the value "4_5" gives "pass with note: 4_5".
std::string result_text(const lab::LabTestView& test) {
  if (!test.result_status) return "not tested";
  std::string status = *test.result_status;
  for (char& c : status) {
    if (c == '_') c = ' ';
  }
  return test.result_value ? status + ": " + *test.result_value : status;
}

// Works down the page by passing y from block to block: each one starts at the height the one
// before it left. Coordinates grow upwards, so spacing is subtracted.
double draw_left_column(PdfDocument& doc, const lab::SnapshotView& snapshot) {
  double y = draw_section_heading(doc, 40, 487.28, "Inspection points") - 6;
  if (snapshot.qc_checkpoints.empty()) {
    y = draw_empty_list_panel(
        doc, y,
        "No inspection checkpoints recorded \u2014 add inline / mid-line / final points before "
        "bulk.");
  } else {
    // An empty severity cell marks a checkpoint that is not critical, so the critical ones stand
    // out in the column.
    std::vector<TableRow> rows;
    for (const lab::QcView& qc : snapshot.qc_checkpoints) {
      rows.push_back({qc.stage, qc.checkpoint, qc.critical ? "Critical" : ""});
    }
    y = draw_table_at(
            doc, 40, y,
            {{120, ColumnAlign::Left}, {302, ColumnAlign::Left}, {90, ColumnAlign::Center}},
            {"Stage", "Checkpoint", "Severity"}, rows, quality_table_style()) -
        16;
  }
  // The widths add up to 512, like those of the inspection table and the width of the empty-list
  // panel. Keep that sum when changing a column, or the left side loses its common right edge.
  const std::vector<TableColumn> columns = {{128, ColumnAlign::Left},
                                            {92, ColumnAlign::Left},
                                            {132, ColumnAlign::Left},
                                            {80, ColumnAlign::Left},
                                            {80, ColumnAlign::Left}};
  const std::vector<std::string> headers = {"Lab test", "Method", "Requirement", "Applies to",
                                            "Result"};
  // The rows are built before the heading is drawn because their first row decides whether the
  // heading still fits on this page.
  std::vector<TableRow> rows;
  for (const lab::LabTestView& test : snapshot.lab_tests) {
    rows.push_back({test.test_name, test.method_standard.value_or(""), test.requirement,
                    test.applies_to.value_or(""), result_text(test)});
  }
  // The heading goes where the table's header and first row fit under it.
  const double needed = rows.empty()
                            ? 90
                            : std::max(90.0, 30 + table_opening_height(columns, headers, rows,
                                                                       quality_table_style()));
  // The value 58 is the lower limit of the page content. With 90 points needed, a y of 148 leaves
  // exactly 58 and stays on the page, while 147 moves the block to a continuation page, where it
  // starts at the height of the first heading.
  if (y - needed < 58) {
    begin_continuation_page(doc);
    y = 487.28;
  }
  y = draw_section_heading(doc, 40, y, "Lab tests & compliance matrix") - 6;
  if (rows.empty()) {
    y = draw_empty_list_panel(doc, y,
                              "No lab tests recorded \u2014 not tested. Add the matrix "
                              "(colourfastness, shrinkage, fibre content, restricted "
                              "substances\u2026) before bulk.");
  } else {
    y = draw_table_at(doc, 40, y, columns, headers, rows, quality_table_style()) - 12;
  }
  // The closing note is left out when fewer than 26 points remain above the lower limit; it
  // doesn't open a page of its own.
  if (y - 26 >= 58) {
    y = draw_wrapped_text(doc, 40, y, 512,
                          "Confirm every requirement against the final buyer/market standard "
                          "before bulk; a templated row is not a test result.",
                          PdfFontId::Oblique, 8.5, MUTED);
  }
  return y;
}

// The panel is 178 points high from 487.28, so it ends at 309.28. The sampling panel starts at
// 295.28, 14 points below; changing the height here means moving first_top in sampling_column as
// well.
void draw_aql_panel(PdfDocument& doc, const lab::SnapshotView& snapshot) {
  const lab::DetailsView& d = details_or_empty(snapshot);
  draw_panel(doc, 566, 487.28, 235.89, 178, INK, std::nullopt);
  draw_text(doc, 584, 457.28, PdfFontId::Bold, 8, ACCENT, "AQL \u2014 CRITICAL / MAJOR / MINOR",
            0.14);
  // The large figures show a dash for a limit that isn't set, and the small line below spells the
  // same gap as "not set". Only presence is tested, so a limit of 0 counts as set.
  draw_text(doc, 584, 403.28, PdfFontId::Bold, 40, WHITE,
            decimal_or(d.aql_critical, kDash) + " / " + decimal_or(d.aql_major, kDash) + " / " +
                decimal_or(d.aql_minor, kDash),
            0);
  draw_text(doc, 584, 381.28, PdfFontId::Regular, 9, kAqlLine,
            "AQL critical / major / minor: " + decimal_or(d.aql_critical, "not set") + " / " +
                decimal_or(d.aql_major, "not set") + " / " + decimal_or(d.aql_minor, "not set") +
                (d.aql_level ? " (level " + *d.aql_level + ")" : ""),
            0);
  draw_text(doc, 584, 355.28, PdfFontId::Bold, 7.5, kModeLine,
            "COMPLIANCE MODE  \u00b7  " + (snapshot.compliance_mode
                                               ? text::unicode_upper(*snapshot.compliance_mode)
                                               : std::string(kDash)),
            0.12);
  draw_text(doc, 584, 335.28, PdfFontId::Bold, 7.5, ACCENT,
            "INLINE  \u00b7  MID-LINE  \u00b7  FINAL", 0.14);
}

// Describes the sampling panel as a list of steps; the drawing of the panel is left to
// run_column_flow, which the section calls with the finished column.
FlowColumn sampling_column(const lab::DetailsView& d) {
  FlowColumn column;
  column.x = 566;
  column.width = 235.89;
  column.first_top = 295.28;
  column.fill = WHITE;
  column.outline = RULE;
  column.heading = "Sampling";
  column.heading_x = 582;
  // These three rows appear even without a value, with a dash in its place, whereas the
  // measurement audit and the deviation rule get a row only when they are set.
  std::vector<LabelValue> rows = {{"Sampling standard", text_or_dash(d.sampling_standard)},
                                  {"Inspection level", text_or_dash(d.inspection_level)},
                                  {"Sampling type", text_or_dash(d.sampling_type)}};
  if (d.measurement_audit_min_pcs) {
    rows.push_back(
        {"Measurement audit", "min " + text::int_to_text(*d.measurement_audit_min_pcs) + " pcs"});
  }
  if (d.deviation_rule) rows.push_back({"Deviation rule", *d.deviation_rule});
  column.steps.push_back(rows_step(std::move(rows), 574, 219.89, 104, 4));
  // The first function tells whether the bullets fit, the second draws them. They need 86 points
  // and must end above 58: y = 145 leaves 59 and fits, y = 144 leaves 58 and doesn't. The drawing
  // doesn't lower y, which suits only the last step of the column. Neither lambda captures
  // anything, so the step holds no reference to this function's locals.
  column.steps.push_back(drawing_step([](double y) { return y - 86 > 58; },
                                      [](PdfDocument& doc, double& y) {
                                        draw_bullet_list(doc, 582, y - 14, 203.89,
                                                         {"Inline checks at critical operations.",
                                                          "Mid-line measurement audit per size.",
                                                          "Final AQL inspection before packing."},
                                                         8.5);
                                      }));
  return column;
}

}  // namespace

// The page has to be opened before anything is drawn. The sampling column runs last, since it is
// the part on the right that may go on to another page.
void render_quality_compliance_section(PdfDocument& doc, const lab::SnapshotView& snapshot) {
  begin_pdf_page(doc, "7 \u00b7 Artwork, Labels, Care, Packaging & QC", "Quality & Compliance",
                 "A templated row is not a test result  |  confirm against the buyer standard",
                 false);
  draw_left_column(doc, snapshot);
  draw_aql_panel(doc, snapshot);
  std::vector<FlowColumn> columns = {sampling_column(details_or_empty(snapshot))};
  run_column_flow(doc, columns);
  // Puts the cursor at the lower content limit, so whatever reads it next finds no room left on
  // this page.
  doc.cursor_y = 58;
}

}  // namespace loomaris::pdf
