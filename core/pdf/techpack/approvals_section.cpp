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

#include "pdf/drawing.hpp"
#include "pdf/table.hpp"
#include "pdf/techpack/column_flow.hpp"
#include "pdf/techpack/page_text.hpp"
#include "pdf/techpack/sections.hpp"
#include "pdf/text_fit.hpp"
#include "text/unicode.hpp"

namespace loomaris::pdf {

namespace {

constexpr double kContentWidth = 761.89;
// From the columns' top to the bottom of the lower row of sign-off boxes.
constexpr double kSignOffDepth = 24 + 28 + 98 + 88;

bool has_value(const std::optional<std::string>& v) {
  return v.has_value();
}

void draw_chevrons(PdfDocument& doc, const std::vector<lab::ScheduleView>& schedule, double h) {
  const double w = kContentWidth / static_cast<double>(schedule.size());
  for (size_t i = 0; i < schedule.size(); ++i) {
    const lab::ScheduleView& m = schedule[i];
    const double x = 40 + static_cast<double>(i) * w;
    const double c = x + w / 2;
    set_fill_colour(doc, i == 0 ? ACCENT : INK);
    fill_polygon(doc, {{x, h},
                       {x + w - 12, h},
                       {x + w, h - 20},
                       {x + w - 12, h - 40},
                       {x, h - 40},
                       {i == 0 ? x : x + 12, h - 20}});
    auto name = wrap_text_lines(text::unicode_upper(m.milestone), 8, 0.08, w - 34);
    const double k = static_cast<double>(std::min<size_t>(name.size(), 2));
    double baseline = (h - 20) + 5 * k - 3;
    for (size_t j = 0; j < name.size() && j < 2; ++j) {
      draw_centred_text(doc, c, baseline, PdfFontId::Bold, 8, WHITE, name[j], 0.08);
      baseline -= 10;
    }
    draw_centred_text(doc, c, h - 56, PdfFontId::Bold, 8.5, INK, text_or_dash(m.planned_date),
                      0.06);
    std::string status = m.status;
    if (m.owner && !m.owner->empty()) status += " \u00b7 " + *m.owner;
    if (m.actual_date) status += " \u00b7 actual " + *m.actual_date;
    draw_centred_text(doc, c, h - 69, PdfFontId::Regular, 7.5, MUTED, status, 0);
    // The deliverables take the lines from h - 82 down; a note goes under
    // them so that the two never share a baseline.
    double below = h - 82;
    if (m.deliverables) {
      auto lines = break_text_lines("Deliverables: " + *m.deliverables, false, 7.5, w - 16);
      size_t shown = std::min<size_t>(lines.size(), m.note ? 2 : 3);
      for (size_t j = 0; j < shown; ++j) {
        draw_centred_text(doc, c, below, PdfFontId::Regular, 7.5, FOOTER_GREY, lines[j], 0);
        below -= 10;
      }
    }
    if (m.note) {
      draw_centred_text(doc, c, below, PdfFontId::Oblique, 7.5, FOOTER_GREY,
                        fit_text_with_ellipsis(*m.note, false, 7.5, w - 16), 0);
    }
  }
}

double draw_schedule_table(PdfDocument& doc, const std::vector<lab::ScheduleView>& schedule,
                           double h) {
  std::vector<TableRow> rows;
  for (const lab::ScheduleView& m : schedule) {
    std::string cell = m.milestone;
    if (m.deliverables) cell += "\nDeliverables: " + *m.deliverables;
    if (m.note) cell += "\n" + *m.note;
    rows.push_back({cell, text_or_dash(m.planned_date), text_or_dash(m.actual_date), m.status,
                    m.owner.value_or("")});
  }
  TableStyle style;
  style.min_row_height = 24;
  return draw_table_at(doc, 40, h,
                       {{320, ColumnAlign::Left},
                        {110, ColumnAlign::Center},
                        {110, ColumnAlign::Center},
                        {100, ColumnAlign::Center},
                        {121.89, ColumnAlign::Left}},
                       {"Milestone", "Planned", "Actual", "Status", "Owner"}, rows, style);
}

// The schedule band; returns the top of the two columns under it.
double draw_schedule(PdfDocument& doc, const std::vector<lab::ScheduleView>& schedule) {
  const double h = draw_section_heading(doc, 40, 487.28, "Sample schedule") - 6;
  if (schedule.empty()) {
    draw_wrapped_text(doc, 40, h, kContentWidth,
                      "No schedule milestones recorded \u2014 plan lab dips, proto, fit, PP, TOP "
                      "and ex-factory before bulk.",
                      PdfFontId::Oblique, 9, MUTED);
    return h - 30;
  }
  if (schedule.size() <= 6) {
    draw_chevrons(doc, schedule, h);
    bool extra = std::any_of(schedule.begin(), schedule.end(), [](const lab::ScheduleView& m) {
      return has_value(m.deliverables) || has_value(m.note);
    });
    return h - (extra ? 116 : 92);
  }
  return draw_schedule_table(doc, schedule, h) - 14;
}

void draw_sign_off(PdfDocument& doc, double b) {
  const double s = draw_section_heading(doc, 506, b, "Sign-off");
  draw_wrapped_text(doc, 506, s - 2, 295.89,
                    "Print sign-off (digital approvals remain the record):", PdfFontId::Oblique, 8,
                    MUTED);
  const char* roles[] = {"Designer", "Technical designer", "Merchandiser", "Factory / QA"};
  const char* lines[] = {"Name", "Signature", "Date"};
  for (int k = 0; k < 4; ++k) {
    const double bx = 506 + 153.945 * (k % 2);
    const double by = s - 28 - 98 * (k / 2);
    draw_panel(doc, bx, by, 141.945, 88, WHITE, RULE);
    draw_text(doc, bx + 12, by - 18, PdfFontId::Bold, 7.5, ACCENT, text::unicode_upper(roles[k]),
              0.08);
    for (int j = 0; j < 3; ++j) {
      draw_text(doc, bx + 12, by - 38 - 20 * j, PdfFontId::Regular, 7.5, MUTED, lines[j], 0);
      set_stroke_colour(doc, RULE);
      stroke_line(doc, bx + 12, by - 44 - 20 * j, bx + 129.945, by - 44 - 20 * j, 0.6);
    }
  }
}

double draw_approvals(PdfDocument& doc, const lab::SnapshotView& snapshot,
                      const TechPackRenderInput& input, double b) {
  double l = draw_section_heading(doc, 40, b, "Approvals") - 6;
  if (!input.change_summary.empty()) {
    draw_text(doc, 40, l - 4, PdfFontId::Oblique, 8.5, MUTED,
              fit_text_with_ellipsis("Change summary: " + input.change_summary, false, 8.5, 452),
              0);
    l -= 18;
  }
  if (snapshot.approvals.empty()) {
    draw_wrapped_text(doc, 40, l, 452, "No approvals recorded on this version.", PdfFontId::Oblique,
                      9, MUTED);
    return l - 26;
  }
  std::vector<TableRow> rows;
  for (const lab::ApprovalView& a : snapshot.approvals) {
    rows.push_back({a.stage, a.decision, a.actor_name_snapshot.value_or(""), a.actor_role,
                    a.created_at.value_or("")});
  }
  TableStyle style;
  style.min_row_height = 23;
  return draw_table_at(doc, 40, l,
                       {{104, ColumnAlign::Left},
                        {104, ColumnAlign::Left},
                        {96, ColumnAlign::Left},
                        {76, ColumnAlign::Left},
                        {72, ColumnAlign::Center}},
                       {"Stage", "Decision", "By", "Role", "Date"}, rows, style) -
         10;
}

// The notes under the approvals, or on a continuation page when not even
// their heading and two lines fit there; their lines go on to further pages
// as needed.
double draw_notes_to_factory(PdfDocument& doc, const std::string& notes, double l) {
  if (l - 30 - 2 * 12.78 < bottom_limit(doc)) {
    begin_continuation_page(doc);
    l = 487.28;
  }
  FlowColumn column;
  column.x = 40;
  column.width = 452;
  column.first_top = l;
  column.heading = "Notes to factory";
  column.heading_x = 40;
  column.heading_drop = 0;
  column.floor = bottom_limit(doc);
  column.steps.push_back(text_step(notes, 40, 452, PdfFontId::Regular, 9, INK, 6));
  std::vector<FlowColumn> columns = {std::move(column)};
  run_column_flow(doc, columns);
  return doc.cursor_y;
}

std::string revision_text(const Json& row, const char* key) {
  if (!row.is_object()) return {};
  auto found = row.find(key);
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void draw_revision_history(PdfDocument& doc, const TechPackRenderInput& input, double l) {
  l -= 8;
  if (l - 104 < 58) {
    begin_continuation_page(doc);
    l = 487.28;
  }
  const double r = draw_section_heading(doc, 40, l, "Revision history") - 6;
  if (input.revisions.empty()) {
    draw_wrapped_text(doc, 40, r, 452, "No revision events recorded.", PdfFontId::Oblique, 9,
                      MUTED);
    doc.cursor_y = r - 20;
    return;
  }
  std::vector<TableRow> rows;
  for (const Json& revision : input.revisions) {
    rows.push_back({revision_text(revision, "created_at"), revision_text(revision, "version"),
                    revision_text(revision, "event_type"), revision_text(revision, "note")});
  }
  while (rows.size() < 3) rows.push_back({"", "", "", ""});
  TableStyle style;
  style.min_row_height = 20;
  draw_table_at(doc, 40, r,
                {{96, ColumnAlign::Left},
                 {52, ColumnAlign::Center},
                 {110, ColumnAlign::Left},
                 {194, ColumnAlign::Left}},
                {"Date", "Version", "Event", "Note"}, rows, style);
}

}  // namespace

void render_approvals_lifecycle_section(PdfDocument& doc, const lab::SnapshotView& snapshot,
                                        const TechPackRenderInput& input,
                                        const PackLabels& labels) {
  begin_pdf_page(doc, "8 \u00b7 Approvals, Lifecycle & Revisions",
                 "Approvals, Lifecycle & Revisions",
                 labels.version_label + "  |  " + labels.lifecycle_status + "  |  snapshot " +
                     labels.short_hash,
                 false);
  double b = draw_schedule(doc, snapshot.schedule);
  if (b - kSignOffDepth < bottom_limit(doc)) {
    begin_continuation_page(doc);
    b = 487.28;
  }
  draw_sign_off(doc, b);
  double l = draw_approvals(doc, snapshot, input, b);
  const lab::DetailsView& details = details_or_empty(snapshot);
  if (details.notes_to_factory) l = draw_notes_to_factory(doc, *details.notes_to_factory, l);
  draw_revision_history(doc, input, l);
}

}  // namespace loomaris::pdf
