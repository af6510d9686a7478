// 5 · Graded Measurements: one row per point of measure, one column per size
// with the base size shaded, the base value in the other unit, and the notes
// with the grade of every POM per size step.
//
// A size column too narrow for its numbers would cut "36.5" into "36." and
// "5": the size columns are widened first at the cost of the name and the
// condition columns, and the table's text is made smaller only when that is
// not enough, so that every value stays on one line.
#include <algorithm>
#include <cmath>

#include "lab/document/page_text.hpp"
#include "lab/document/sections.hpp"
#include "lab/pom_units.hpp"
#include "pdf/blocks.hpp"
#include "pdf/number_format.hpp"
#include "pdf/table.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::lab {

namespace {

constexpr double kCellPadding = 16;
constexpr double kNameWidth = 196;
constexpr double kConditionWidth = 150;
constexpr double kNameFloor = 120;
constexpr double kConditionFloor = 90;

std::optional<std::string> other_unit_of(std::string_view unit) {
  auto family = unit_family(unit);
  if (!family) return std::nullopt;
  return *family == "in" ? "cm" : "in";
}

// The base value in the column's unit, to one decimal. A row measured in its
// own unit is converted from that unit, or shown as it is when its unit is
// already the column's, so that the cell always means what the header says.
std::string converted_base_value(const PomView& pom, const std::optional<std::string>& base,
                                 std::string_view row_unit, std::string_view column_unit) {
  if (!base) return std::string(kDash);
  auto found = pom.values.find(*base);
  auto family = unit_family(row_unit);
  if (found == pom.values.end() || !family) return std::string(kDash);
  double v = found->second;
  if (*family != column_unit) v = *family == "in" ? v * 2.54 : v / 2.54;
  return pdf::format_decimal_trimmed(std::round(v * 10) / 10);
}

struct Columns {
  std::vector<pdf::TableColumn> columns;
  double font_size = 8.5;
};

// The widths: the fixed ones of the layout, unless the widest size or
// conversion cell needs more; then room is taken from the name and the
// condition columns, and the text shrinks (to 6 pt at the least) only when
// they are at their floor.
Columns lay_out(size_t sizes, bool converted, double widest_at_one_pt) {
  const double share = converted ? 221.89 : 297.89;
  const double per_size = sizes > 0 ? share / static_cast<double>(sizes) : 0;
  Columns out;
  double name = kNameWidth;
  double condition = kConditionWidth;
  double size_width = per_size;
  if (sizes > 0) {
    const double spare = (kNameWidth - kNameFloor) + (kConditionWidth - kConditionFloor);
    for (double font : {8.5, 8.0, 7.5, 7.0, 6.5, 6.0}) {
      out.font_size = font;
      double need = widest_at_one_pt * font + kCellPadding + 0.5;
      if (need <= per_size) break;
      double extra = (need - per_size) * static_cast<double>(sizes);
      if (extra <= spare || font == 6.0) {
        extra = std::min(extra, spare);
        double from_name = std::min(extra, kNameWidth - kNameFloor);
        name -= from_name;
        condition -= extra - from_name;
        size_width = per_size + extra / static_cast<double>(sizes);
        break;
      }
    }
  }
  out.columns = {{44, pdf::ColumnAlign::Center},
                 {name, pdf::ColumnAlign::Left},
                 {74, pdf::ColumnAlign::Center},
                 {condition, pdf::ColumnAlign::Left}};
  for (size_t i = 0; i < sizes; ++i) out.columns.push_back({size_width, pdf::ColumnAlign::Center});
  if (converted) out.columns.push_back({76, pdf::ColumnAlign::Center});
  return out;
}

}  // namespace

void render_graded_measurements_section(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  const std::string unit = snapshot.measurement_unit.value_or("in");
  const std::string base = text_or_dash(snapshot.base_size);
  // A row in another unit than the pack's shows its unit beside each value.
  const bool marked =
      std::any_of(snapshot.poms.begin(), snapshot.poms.end(),
                  [&](const PomView& pom) { return pom_unit_differs(pom.unit, unit); });
  pdf::begin_pdf_page(doc, "5 \u00b7 Graded Measurements", "Graded Measurements",
                      "All measurements in " + unit + (marked ? " unless marked" : "") +
                          "  |  base/sample size " + base +
                          " highlighted  |  tolerance \u00b1 both directions",
                      false);
  if (snapshot.poms.empty()) {
    pdf::draw_paragraph(doc, "No POMs recorded.");
    return;
  }
  const std::optional<std::string> other = other_unit_of(unit);

  std::vector<std::string> headers = {"Code", "Point of measure", "Tol \u00b1", "Condition"};
  std::optional<size_t> highlight;
  for (size_t i = 0; i < snapshot.size_set.size(); ++i) {
    const std::string& size = snapshot.size_set[i];
    if (snapshot.base_size && size == *snapshot.base_size) {
      headers.push_back(size + " *");
      highlight = 4 + i;
    } else {
      headers.push_back(size);
    }
  }
  if (other) headers.push_back(base + " (" + *other + ")");

  std::vector<pdf::TableRow> rows;
  double widest = 0;  // the widest size or conversion cell at 1 pt
  for (const PomView& pom : snapshot.poms) {
    const std::string row_unit = pom_row_unit(pom.unit, unit);
    const std::string own_unit = pom_unit_differs(pom.unit, unit) ? " " + row_unit : "";
    std::string tolerance(kDash);
    if (pom.tolerance_value) {
      tolerance = pdf::format_decimal_trimmed(*pom.tolerance_value) + " " +
                  (pom.tolerance_unit ? *pom.tolerance_unit : row_unit);
    }
    std::string condition = pom.measurement_condition        ? *pom.measurement_condition
                            : snapshot.measurement_condition ? *snapshot.measurement_condition
                                                             : "not specified";
    pdf::TableRow row = {pom.code, pom_display_name(pom), tolerance, condition};
    for (const std::string& size : snapshot.size_set) {
      auto display = pom.display_values.find(size);
      auto value = pom.values.find(size);
      std::string cell = display != pom.display_values.end() ? display->second
                         : value != pom.values.end() ? pdf::format_decimal_trimmed(value->second)
                                                     : std::string(kDash);
      if (display != pom.display_values.end() || value != pom.values.end()) cell += own_unit;
      widest = std::max(widest, pdf::measure_text_width(cell, false, 1));
      row.push_back(std::move(cell));
    }
    if (other) {
      std::string cell = converted_base_value(pom, snapshot.base_size, row_unit, *other);
      row.push_back(std::move(cell));
    }
    rows.push_back(std::move(row));
  }

  Columns layout = lay_out(snapshot.size_set.size(), other.has_value(), widest);
  pdf::TableStyle style;
  style.highlight_column = highlight;
  style.bold_columns = {1};
  style.font_size = layout.font_size;
  style.min_row_height = 24;
  double y = pdf::draw_table_at(doc, 40, 487.28, layout.columns, headers, rows, style);

  std::vector<std::string> summaries;
  for (const PomView& pom : snapshot.poms) {
    if (!pom.grade_value) continue;
    const std::string own_unit =
        pom_unit_differs(pom.unit, unit) ? " " + pom_row_unit(pom.unit, unit) : "";
    summaries.push_back(pom.code + " " + (*pom.grade_value >= 0 ? "+" : "") + " " +
                        pdf::format_decimal_trimmed(*pom.grade_value) + own_unit +
                        (pom.graded ? "" : " (non-graded)"));
  }
  std::vector<std::string> notes = {
      "* = base/sample size " + base +
      " (peach column) \u2014 fit approval is judged against this column. Measured " +
      snapshot.measurement_condition.value_or(
          "condition not specified \u2014 confirm before bulk") +
      "."};
  if (!summaries.empty()) {
    notes.push_back("Grade summary (per size step) in " + unit + ": " +
                    join_texts(summaries, " \u00b7 ") +
                    ". Non-uniform or zero grades are intentional only where the POM is a "
                    "construction dimension.");
  }
  pdf::draw_notes_panel(doc, y - 14, notes);
}

}  // namespace loomaris::lab
