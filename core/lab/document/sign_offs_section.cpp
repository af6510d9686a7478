// 8 · Approvals, Lifecycle & Revisions: the sample schedule across the page
// (chevrons, or a table for seven milestones and more), then the approvals,
// the notes to the factory and the revision history on the left and the
// print sign-off grid on the right. The revision history is the pack's log at
// the time of the export, handed over by the export; everything else is the
// sealed snapshot.
//
// The two columns start under the schedule. When the schedule leaves no room
// for the sign-off grid both columns start on a continuation page, and the
// grid is drawn before the approvals so that it stays on the page where its
// column starts however far the approvals run; notes to the factory that do
// not fit under the approvals continue on a continuation page instead of
// being left out.
#include <algorithm>

#include "lab/document/column_flow.hpp"
#include "lab/document/page_text.hpp"
#include "lab/document/sections.hpp"
#include "pdf/drawing.hpp"
#include "pdf/table.hpp"
#include "pdf/text_fit.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

constexpr double kContentWidth = 761.89;
// From the columns' top to the bottom of the lower row of sign-off boxes.
constexpr double kSignOffDepth = 24 + 28 + 98 + 88;

bool has_value(const std::optional<std::string>& v) {
  return v.has_value();
}

void draw_chevrons(pdf::PdfDocument& doc, const std::vector<ScheduleView>& schedule, double h) {
  const double w = kContentWidth / static_cast<double>(schedule.size());
  for (size_t i = 0; i < schedule.size(); ++i) {
    const ScheduleView& m = schedule[i];
    const double x = 40 + static_cast<double>(i) * w;
    const double c = x + w / 2;
    pdf::set_fill_colour(doc, i == 0 ? pdf::ACCENT : pdf::INK);
    pdf::fill_polygon(doc, {{x, h},
                            {x + w - 12, h},
                            {x + w, h - 20},
                            {x + w - 12, h - 40},
                            {x, h - 40},
                            {i == 0 ? x : x + 12, h - 20}});
    auto name = pdf::wrap_text_lines(text::unicode_upper(m.milestone), 8, 0.08, w - 34);
    const double k = static_cast<double>(std::min<size_t>(name.size(), 2));
    double baseline = (h - 20) + 5 * k - 3;
    for (size_t j = 0; j < name.size() && j < 2; ++j) {
      draw_centred_text(doc, c, baseline, pdf::PdfFontId::Bold, 8, pdf::WHITE, name[j], 0.08);
      baseline -= 10;
    }
    draw_centred_text(doc, c, h - 56, pdf::PdfFontId::Bold, 8.5, pdf::INK,
                      text_or_dash(m.planned_date), 0.06);
    std::string status = m.status;
    if (m.owner && !m.owner->empty()) status += " \u00b7 " + *m.owner;
    if (m.actual_date) status += " \u00b7 actual " + *m.actual_date;
    draw_centred_text(doc, c, h - 69, pdf::PdfFontId::Regular, 7.5, pdf::MUTED, status, 0);
    // The deliverables take the lines from h - 82 down; a note goes under
    // them so that the two never share a baseline.
    double below = h - 82;
    if (m.deliverables) {
      auto lines = pdf::break_text_lines("Deliverables: " + *m.deliverables, false, 7.5, w - 16);
      size_t shown = std::min<size_t>(lines.size(), m.note ? 2 : 3);
      for (size_t j = 0; j < shown; ++j) {
        draw_centred_text(doc, c, below, pdf::PdfFontId::Regular, 7.5, pdf::FOOTER_GREY, lines[j],
                          0);
        below -= 10;
      }
    }
    if (m.note) {
      draw_centred_text(doc, c, below, pdf::PdfFontId::Oblique, 7.5, pdf::FOOTER_GREY,
                        pdf::fit_text_with_ellipsis(*m.note, false, 7.5, w - 16), 0);
    }
  }
}

double draw_schedule_table(pdf::PdfDocument& doc, const std::vector<ScheduleView>& schedule,
                           double h) {
  std::vector<pdf::TableRow> rows;
  for (const ScheduleView& m : schedule) {
    std::string cell = m.milestone;
    if (m.deliverables) cell += "\nDeliverables: " + *m.deliverables;
    if (m.note) cell += "\n" + *m.note;
    rows.push_back({cell, text_or_dash(m.planned_date), text_or_dash(m.actual_date), m.status,
                    m.owner.value_or("")});
  }
  pdf::TableStyle style;
  style.min_row_height = 24;
  return pdf::draw_table_at(doc, 40, h,
                            {{320, pdf::ColumnAlign::Left},
                             {110, pdf::ColumnAlign::Center},
                             {110, pdf::ColumnAlign::Center},
                             {100, pdf::ColumnAlign::Center},
                             {121.89, pdf::ColumnAlign::Left}},
                            {"Milestone", "Planned", "Actual", "Status", "Owner"}, rows, style);
}

// The schedule band; returns the top of the two columns under it.
double draw_schedule(pdf::PdfDocument& doc, const std::vector<ScheduleView>& schedule) {
  const double h = pdf::draw_section_heading(doc, 40, 487.28, "Sample schedule") - 6;
  if (schedule.empty()) {
    pdf::draw_wrapped_text(
        doc, 40, h, kContentWidth,
        "No schedule milestones recorded \u2014 plan lab dips, proto, fit, PP, TOP "
        "and ex-factory before bulk.",
        pdf::PdfFontId::Oblique, 9, pdf::MUTED);
    return h - 30;
  }
  if (schedule.size() <= 6) {
    draw_chevrons(doc, schedule, h);
    bool extra = std::any_of(schedule.begin(), schedule.end(), [](const ScheduleView& m) {
      return has_value(m.deliverables) || has_value(m.note);
    });
    return h - (extra ? 116 : 92);
  }
  return draw_schedule_table(doc, schedule, h) - 14;
}

void draw_sign_off(pdf::PdfDocument& doc, double b) {
  const double s = pdf::draw_section_heading(doc, 506, b, "Sign-off");
  pdf::draw_wrapped_text(doc, 506, s - 2, 295.89,
                         "Print sign-off (digital approvals remain the record):",
                         pdf::PdfFontId::Oblique, 8, pdf::MUTED);
  const char* roles[] = {"Designer", "Technical designer", "Merchandiser", "Factory / QA"};
  const char* lines[] = {"Name", "Signature", "Date"};
  for (int k = 0; k < 4; ++k) {
    const double bx = 506 + 153.945 * (k % 2);
    const double by = s - 28 - 98 * (k / 2);
    pdf::draw_panel(doc, bx, by, 141.945, 88, pdf::WHITE, pdf::RULE);
    pdf::draw_text(doc, bx + 12, by - 18, pdf::PdfFontId::Bold, 7.5, pdf::ACCENT,
                   text::unicode_upper(roles[k]), 0.08);
    for (int j = 0; j < 3; ++j) {
      pdf::draw_text(doc, bx + 12, by - 38 - 20 * j, pdf::PdfFontId::Regular, 7.5, pdf::MUTED,
                     lines[j], 0);
      pdf::set_stroke_colour(doc, pdf::RULE);
      pdf::stroke_line(doc, bx + 12, by - 44 - 20 * j, bx + 129.945, by - 44 - 20 * j, 0.6);
    }
  }
}

double draw_sign_offs(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                      const TechPackRenderInput& input, double b) {
  double l = pdf::draw_section_heading(doc, 40, b, "Approvals") - 6;
  if (!input.change_summary.empty()) {
    pdf::draw_text(
        doc, 40, l - 4, pdf::PdfFontId::Oblique, 8.5, pdf::MUTED,
        pdf::fit_text_with_ellipsis("Change summary: " + input.change_summary, false, 8.5, 452), 0);
    l -= 18;
  }
  if (snapshot.approvals.empty()) {
    pdf::draw_wrapped_text(doc, 40, l, 452, "No approvals recorded on this version.",
                           pdf::PdfFontId::Oblique, 9, pdf::MUTED);
    return l - 26;
  }
  std::vector<pdf::TableRow> rows;
  for (const ApprovalView& a : snapshot.approvals) {
    rows.push_back({a.stage, a.decision, a.actor_name_snapshot.value_or(""), a.actor_role,
                    a.created_at.value_or("")});
  }
  pdf::TableStyle style;
  style.min_row_height = 23;
  return pdf::draw_table_at(doc, 40, l,
                            {{104, pdf::ColumnAlign::Left},
                             {104, pdf::ColumnAlign::Left},
                             {96, pdf::ColumnAlign::Left},
                             {76, pdf::ColumnAlign::Left},
                             {72, pdf::ColumnAlign::Center}},
                            {"Stage", "Decision", "By", "Role", "Date"}, rows, style) -
         10;
}

// The notes under the approvals, or on a continuation page when not even
// their heading and two lines fit there; their lines go on to further pages
// as needed.
double draw_notes_to_factory(pdf::PdfDocument& doc, const std::string& notes, double l) {
  if (l - 30 - 2 * 12.78 < pdf::bottom_limit(doc)) {
    pdf::begin_continuation_page(doc);
    l = 487.28;
  }
  FlowColumn column;
  column.x = 40;
  column.width = 452;
  column.first_top = l;
  column.heading = "Notes to factory";
  column.heading_x = 40;
  column.heading_drop = 0;
  column.floor = pdf::bottom_limit(doc);
  column.steps.push_back(text_step(notes, 40, 452, pdf::PdfFontId::Regular, 9, pdf::INK, 6));
  std::vector<FlowColumn> columns = {std::move(column)};
  run_column_flow(doc, columns);
  return doc.cursor_y;
}

std::string revision_text(const Json& row, const char* key) {
  if (!row.is_object()) return {};
  auto found = row.find(key);
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void draw_revision_history(pdf::PdfDocument& doc, const TechPackRenderInput& input, double l) {
  l -= 8;
  if (l - 104 < 58) {
    pdf::begin_continuation_page(doc);
    l = 487.28;
  }
  const double r = pdf::draw_section_heading(doc, 40, l, "Revision history") - 6;
  if (input.revisions.empty()) {
    pdf::draw_wrapped_text(doc, 40, r, 452, "No revision events recorded.", pdf::PdfFontId::Oblique,
                           9, pdf::MUTED);
    doc.cursor_y = r - 20;
    return;
  }
  std::vector<pdf::TableRow> rows;
  for (const Json& revision : input.revisions) {
    rows.push_back({revision_text(revision, "created_at"), revision_text(revision, "version"),
                    revision_text(revision, "event_type"), revision_text(revision, "note")});
  }
  while (rows.size() < 3) rows.push_back({"", "", "", ""});
  pdf::TableStyle style;
  style.min_row_height = 20;
  pdf::draw_table_at(doc, 40, r,
                     {{96, pdf::ColumnAlign::Left},
                      {52, pdf::ColumnAlign::Center},
                      {110, pdf::ColumnAlign::Left},
                      {194, pdf::ColumnAlign::Left}},
                     {"Date", "Version", "Event", "Note"}, rows, style);
}

}  // namespace

void render_sign_offs_section(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                              const TechPackRenderInput& input, const PackLabels& labels) {
  pdf::begin_pdf_page(doc, "8 \u00b7 Approvals, Lifecycle & Revisions",
                      "Approvals, Lifecycle & Revisions",
                      labels.version_label + "  |  " + labels.lifecycle_status + "  |  snapshot " +
                          labels.short_hash,
                      false);
  double b = draw_schedule(doc, snapshot.schedule);
  if (b - kSignOffDepth < pdf::bottom_limit(doc)) {
    pdf::begin_continuation_page(doc);
    b = 487.28;
  }
  draw_sign_off(doc, b);
  double l = draw_sign_offs(doc, snapshot, input, b);
  const DetailsView& details = details_or_empty(snapshot);
  if (details.notes_to_factory) l = draw_notes_to_factory(doc, *details.notes_to_factory, l);
  draw_revision_history(doc, input, l);
}

}  // namespace loomaris::lab
