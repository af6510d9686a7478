// Columns of content that may run past the bottom of the page: each column
// is a list of steps drawn downwards; a step that cannot finish above the
// column's floor stops its column, and the document goes on to a
// continuation page where every unfinished column gets its panel and heading
// again and carries on from the step, row or line where it stopped.
// Label/value rows and texts split between pages (a row taller than a whole
// column splits between its lines); drawings that need their room whole are
// drawn where they fit and left out otherwise.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pdf/blocks.hpp"
#include "pdf/document.hpp"
#include "pdf/table.hpp"

namespace loomaris::lab {

struct FlowColumn;

// Draws from `y` down and moves it; false when the step stopped at the
// column's floor and continues on the next page (then it is called again with
// the top of the new column).
using FlowStep = std::function<bool(pdf::PdfDocument& doc, FlowColumn& column, double& y)>;

struct FlowColumn {
  double x = 0;
  double width = 0;
  // The top of the column on the first page and on continuation pages.
  double first_top = 487.28;
  double next_top = 487.28;
  // The panel drawn behind the column, from its top down to the bottom
  // limit, on each page it reaches; none without a fill.
  std::optional<pdf::PdfColour> fill;
  std::optional<pdf::PdfColour> outline;
  // Drawn heading_drop below the top at heading_x; the content starts below it.
  std::string heading;
  double heading_x = 0;
  double heading_drop = 14;
  // Nothing but the panel is drawn below this y.
  double floor = 66;
  std::vector<FlowStep> steps;
  // Where the column stands: the next step, and whether anything has been
  // drawn in it on the current page (a first row that does not fit a fresh
  // column is split rather than moved on).
  size_t next = 0;
  bool drawn_on_page = false;
};

// Runs the columns page by page until every step is done; the first page is
// the open one, the next ones continuation pages of it. The cursor is left at
// the lowest point the columns reached on the last page.
void run_column_flow(pdf::PdfDocument& doc, std::vector<FlowColumn>& columns);

// Takes from the front of `rows` those whose values, wrapped at `value_width`
// as draw_label_value_rows wraps them, fit into `room` points. When none fits
// and `fresh` is set, the first row is split between its lines (the rest
// keeps its label for the next page), so that a fresh column always makes
// progress.
std::vector<pdf::LabelValue> take_fitting_rows(std::vector<pdf::LabelValue>& rows,
                                               double value_width, double room, bool fresh);

// Label/value rows (draw_label_value_rows at x, total width, label column)
// starting `gap` below the column's y.
FlowStep rows_step(std::vector<pdf::LabelValue> rows, double x, double width, double label_width,
                   double gap);

// A wrapped text (draw_wrapped_text) starting `gap` below the column's y.
FlowStep text_step(std::string text, double x, double width, pdf::PdfFontId font, double size,
                   pdf::PdfColour colour, double gap);

// A section heading `gap` below the column's y (at the top of a fresh
// column without the gap), drawn only where `room_below` points fit under
// it too, so that no heading is left alone at the foot of a column; y goes
// to the heading's result.
FlowStep heading_step(std::string label, double x, double gap, double room_below);

// A table (draw_table_at at x) starting `gap` below the column's y: the rows
// that fit above the column's floor under the header band, the others on the
// next page under the band again, the shading running on. A fresh column
// takes at least one row.
FlowStep table_step(double x, std::vector<pdf::TableColumn> columns,
                    std::vector<std::string> headers, std::vector<pdf::TableRow> rows,
                    pdf::TableStyle style, double gap);

// A drawing that needs its room whole: drawn, moving y, when `fits(y)`;
// passed over otherwise.
FlowStep drawing_step(std::function<bool(double y)> fits,
                      std::function<void(pdf::PdfDocument&, double& y)> draw);

// The lines [first, end) joined by line feeds: break_text_lines of the result
// at the same width gives those lines again.
std::string rejoin_lines(const std::vector<std::string>& lines, size_t first, size_t end);

}  // namespace loomaris::lab
