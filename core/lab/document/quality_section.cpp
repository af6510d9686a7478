// 7 · Quality & Compliance: the inspection points and the lab test matrix as
// tables on the left, the AQL panel and the sampling panel on the right. The
// sampling rows continue in a panel of their own on a continuation page when
// they pass the bottom of theirs.
#include <algorithm>

#include "lab/document/column_flow.hpp"
#include "lab/document/page_text.hpp"
#include "lab/document/sections.hpp"
#include "pdf/drawing.hpp"
#include "pdf/table.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// The two greys are for the small lines of the AQL panel, which is filled with INK.
constexpr pdf::PdfColour kAqlLine{0.72, 0.73, 0.75};
constexpr pdf::PdfColour kModeLine{0.62, 0.63, 0.66};

// Shared by the drawing of both tables and by the height estimate for the lab test table; a style
// changed in only one of these places would make the estimate wrong.
pdf::TableStyle quality_table_style() {
  pdf::TableStyle style;
  style.min_row_height = 26;
  return style;
}

// The explanatory panel that stands in for an empty list.
double draw_empty_list_panel(pdf::PdfDocument& doc, double y, std::string_view text) {
  // The panel is 64 high and the returned position lies 78 below its top, which leaves a gap of 14
  // before whatever follows. Its width of 512 is that of the tables it replaces.
  pdf::draw_panel(doc, 40, y, 512, 64, pdf::PANEL, pdf::RULE);
  pdf::draw_wrapped_text(doc, 56, y - 18, 480, text, pdf::PdfFontId::Oblique, 9, pdf::MUTED);
  return y - 78;
}

// Underscores become spaces in the status only; the measured value is printed as recorded. A
// status "pass_with_note" with the value "4_5" gives "pass with note: 4_5". Without a status the
// text is "not tested", even if a value is present.
std::string result_text(const LabTestView& test) {
  if (!test.result_status) return "not tested";
  std::string status = *test.result_status;
  for (char& c : status) {
    if (c == '_') c = ' ';
  }
  return test.result_value ? status + ": " + *test.result_value : status;
}

// Works downwards by passing y from block to block: each heading, table or panel returns the
// height at which the next may start, less a small gap.
double draw_left_column(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  double y = pdf::draw_section_heading(doc, 40, 487.28, "Inspection points") - 6;
  if (snapshot.qc_checkpoints.empty()) {
    y = draw_empty_list_panel(
        doc, y,
        "No inspection checkpoints recorded \u2014 add inline / mid-line / final points before "
        "bulk.");
  } else {
    std::vector<pdf::TableRow> rows;
    for (const QcView& qc : snapshot.qc_checkpoints) {
      // A checkpoint that is not critical leaves the severity cell blank, so that the critical
      // ones stand out.
      rows.push_back({qc.stage, qc.checkpoint, qc.critical ? "Critical" : ""});
    }
    y = pdf::draw_table_at(doc, 40, y,
                           {{120, pdf::ColumnAlign::Left},
                            {302, pdf::ColumnAlign::Left},
                            {90, pdf::ColumnAlign::Center}},
                           {"Stage", "Checkpoint", "Severity"}, rows, quality_table_style()) -
        16;
  }
  // The widths add up to 512, the same as in the inspection table above; widening one column means
  // narrowing another. Columns and headers are named here because both the height estimate and the
  // drawing use them.
  const std::vector<pdf::TableColumn> columns = {{128, pdf::ColumnAlign::Left},
                                                 {92, pdf::ColumnAlign::Left},
                                                 {132, pdf::ColumnAlign::Left},
                                                 {80, pdf::ColumnAlign::Left},
                                                 {80, pdf::ColumnAlign::Left}};
  const std::vector<std::string> headers = {"Lab test", "Method", "Requirement", "Applies to",
                                            "Result"};
  // Built before the heading is drawn, since the room that the heading needs depends on the height
  // of the first row.
  std::vector<pdf::TableRow> rows;
  for (const LabTestView& test : snapshot.lab_tests) {
    rows.push_back({test.test_name, test.method_standard.value_or(""), test.requirement,
                    test.applies_to.value_or(""), result_text(test)});
  }
  // The heading goes where the table's header and first row fit under it.
  const double needed = rows.empty()
                            ? 90
                            : std::max(90.0, 30 + pdf::table_opening_height(columns, headers, rows,
                                                                            quality_table_style()));
  // An opening height of 80 gives needed = max(90, 30 + 80) = 110, so the heading stays on this
  // page only from y = 168 upwards. An empty list needs the flat 90 for its heading and panel.
  if (y - needed < 58) {
    pdf::begin_continuation_page(doc);
    y = 487.28;
  }
  y = pdf::draw_section_heading(doc, 40, y, "Lab tests & compliance matrix") - 6;
  if (rows.empty()) {
    y = draw_empty_list_panel(doc, y,
                              "No lab tests recorded \u2014 not tested. Add the matrix "
                              "(colourfastness, shrinkage, fibre content, restricted "
                              "substances\u2026) before bulk.");
  } else {
    y = pdf::draw_table_at(doc, 40, y, columns, headers, rows, quality_table_style()) - 12;
  }
  // The closing sentence is printed only from y = 84 upwards and is otherwise left out, since it
  // is not worth a page of its own; the page's subtitle carries the same warning.
  if (y - 26 >= 58) {
    y = pdf::draw_wrapped_text(doc, 40, y, 512,
                               "Confirm every requirement against the final buyer/market standard "
                               "before bulk; a templated row is not a test result.",
                               pdf::PdfFontId::Oblique, 8.5, pdf::MUTED);
  }
  return y;
}

void draw_aql_panel(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  const DetailsView& d = details_or_empty(snapshot);
  pdf::draw_panel(doc, 566, 487.28, 235.89, 178, pdf::INK, std::nullopt);
  pdf::draw_text(doc, 584, 457.28, pdf::PdfFontId::Bold, 8, pdf::ACCENT,
                 "AQL \u2014 CRITICAL / MAJOR / MINOR", 0.14);
  // A limit that is not set prints as kDash in this large line and as "not set" in the line below,
  // so a missing value cannot be mistaken for zero.
  pdf::draw_text(doc, 584, 403.28, pdf::PdfFontId::Bold, 40, pdf::WHITE,
                 decimal_or(d.aql_critical, kDash) + " / " + decimal_or(d.aql_major, kDash) +
                     " / " + decimal_or(d.aql_minor, kDash),
                 0);
  pdf::draw_text(doc, 584, 381.28, pdf::PdfFontId::Regular, 9, kAqlLine,
                 "AQL critical / major / minor: " + decimal_or(d.aql_critical, "not set") + " / " +
                     decimal_or(d.aql_major, "not set") + " / " +
                     decimal_or(d.aql_minor, "not set") +
                     (d.aql_level ? " (level " + *d.aql_level + ")" : ""),
                 0);
  pdf::draw_text(doc, 584, 355.28, pdf::PdfFontId::Bold, 7.5, kModeLine,
                 "COMPLIANCE MODE  \u00b7  " + (snapshot.compliance_mode
                                                    ? text::unicode_upper(*snapshot.compliance_mode)
                                                    : std::string(kDash)),
                 0.12);
  pdf::draw_text(doc, 584, 335.28, pdf::PdfFontId::Bold, 7.5, pdf::ACCENT,
                 "INLINE  \u00b7  MID-LINE  \u00b7  FINAL", 0.14);
}

// Only describes the column; nothing is drawn until run_column_flow receives it.
FlowColumn sampling_column(const DetailsView& d) {
  FlowColumn column;
  column.x = 566;
  column.width = 235.89;
  // The AQL panel ends at 487.28 - 178 = 309.28, so this top leaves a gap of 14 under it. A change
  // to that panel's height has to be carried over here.
  column.first_top = 295.28;
  column.fill = pdf::WHITE;
  column.outline = pdf::RULE;
  column.heading = "Sampling";
  column.heading_x = 582;
  // These three rows are printed even without a value, with a dash in its place, whereas the audit
  // and deviation rows below appear only when they are recorded.
  std::vector<pdf::LabelValue> rows = {{"Sampling standard", text_or_dash(d.sampling_standard)},
                                       {"Inspection level", text_or_dash(d.inspection_level)},
                                       {"Sampling type", text_or_dash(d.sampling_type)}};
  if (d.measurement_audit_min_pcs) {
    rows.push_back(
        {"Measurement audit", "min " + text::int_to_text(*d.measurement_audit_min_pcs) + " pcs"});
  }
  if (d.deviation_rule) rows.push_back({"Deviation rule", *d.deviation_rule});
  column.steps.push_back(rows_step(std::move(rows), 574, 219.89, 104, 4));
  // The first function tells whether the list fits: at y = 150 it does, since 64 is above 58, and
  // at y = 144 it no longer does. The 86 has to grow if bullets are added.
  column.steps.push_back(drawing_step([](double y) { return y - 86 > 58; },
                                      [](pdf::PdfDocument& doc, double& y) {
                                        pdf::draw_bullet_list(
                                            doc, 582, y - 14, 203.89,
                                            {"Inline checks at critical operations.",
                                             "Mid-line measurement audit per size.",
                                             "Final AQL inspection before packing."},
                                            8.5);
                                      }));
  return column;
}

}  // namespace

void render_quality_compliance_section(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  pdf::begin_pdf_page(doc, "7 \u00b7 Artwork, Labels, Care, Packaging & QC", "Quality & Compliance",
                      "A templated row is not a test result  |  confirm against the buyer standard",
                      false);
  draw_left_column(doc, snapshot);
  draw_aql_panel(doc, snapshot);
  // The flow takes a list of columns, so the single sampling column is wrapped in one.
  std::vector<FlowColumn> columns = {sampling_column(details_or_empty(snapshot))};
  run_column_flow(doc, columns);
  doc.cursor_y = 58;
}

}  // namespace loomaris::lab
