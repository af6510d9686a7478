/*
 * Lays out side-by-side columns over as many pages as their content needs. A column holds a list
 * of steps, and run_column_flow calls them in order, passing the column's current y, which a step
 * lowers as it draws. A step returns true when it is finished and false when it must be called
 * again on the next page. The splitting steps keep what is left in shared state, so copies of such
 * a step share their progress and it can be played once. The flag drawn_on_page tells a step
 * whether its column is still fresh; a splitting step then draws at least something, which keeps
 * the page loop from running for ever.
 */
#include "lab/document/column_flow.hpp"

#include <algorithm>
#include <memory>

#include "lab/document/page_text.hpp"
#include "pdf/text_fit.hpp"

namespace loomaris::lab {

namespace {

// As draw_label_value_rows measures a row.
double row_height(size_t lines) {
  // One line measures 22.5 and is raised to 24; two lines measure 34. If this differed from the
  // drawing code, rows judged to fit could run past the floor.
  return std::max(24.0, 11.5 * static_cast<double>(lines) + 11);
}

}  // namespace

// Takes the lines from first up to but not including end, so cutting at the same index twice, (0,
// fit) and (fit, size), neither repeats nor loses a line.
std::string rejoin_lines(const std::vector<std::string>& lines, size_t first, size_t end) {
  std::vector<std::string> part(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                lines.begin() + static_cast<std::ptrdiff_t>(end));
  return join_texts(part, "\n");
}

// Expects the first page to be begun already: the first round draws on it from first_top, and
// later rounds begin a continuation page and use next_top.
void run_column_flow(pdf::PdfDocument& doc, std::vector<FlowColumn>& columns) {
  bool first_page = true;
  double lowest = doc.cursor_y;
  for (;;) {
    bool any_left = false;
    for (const FlowColumn& column : columns) {
      any_left = any_left || column.next < column.steps.size();
    }
    if (!any_left) {
      // The cursor ends under the column that reached lowest on the last page. If there was
      // nothing to draw, it stays where it was.
      if (!first_page) doc.cursor_y = lowest;
      return;
    }
    // Reached only while a step is left, so no blank page follows the last content.
    if (!first_page) pdf::begin_continuation_page(doc);
    std::vector<double> ys;
    for (FlowColumn& column : columns) {
      column.drawn_on_page = false;
      const double top = first_page ? column.first_top : column.next_top;
      double y = top;
      // A column that is finished gets no panel or heading on later pages. The heading does not
      // set drawn_on_page, so the first step under it still counts as fresh.
      if (column.next < column.steps.size()) {
        if (column.fill) {
          pdf::draw_panel(doc, column.x, top, column.width, top - pdf::bottom_limit(doc),
                          *column.fill, column.outline);
        }
        if (!column.heading.empty()) {
          y = pdf::draw_section_heading(doc, column.heading_x, top - column.heading_drop,
                                        column.heading);
        }
      }
      ys.push_back(y);
    }
    for (size_t c = 0; c < columns.size(); ++c) {
      FlowColumn& column = columns[c];
      while (column.next < column.steps.size()) {
        // A false ends this column for the page without moving next, so the same step is called
        // again on the next one. The other columns carry on independently.
        if (!column.steps[column.next](doc, column, ys[c])) break;
        ++column.next;
      }
    }
    lowest = *std::min_element(ys.begin(), ys.end());
    first_page = false;
  }
}

// Moves the leading rows that fit out of rows and returns them, leaving the rest for a later call.
// With room 60, rows of 24 and 34 are taken and the 2 left over stop the third.
std::vector<pdf::LabelValue> take_fitting_rows(std::vector<pdf::LabelValue>& rows,
                                               double value_width, double room, bool fresh) {
  std::vector<pdf::LabelValue> fitting;
  size_t taken = 0;
  while (taken < rows.size()) {
    pdf::LabelValue& row = rows[taken];
    auto lines = pdf::break_text_lines(row.second, true, 8.5, value_width);
    double h = row_height(lines.size());
    if (h <= room) {
      fitting.push_back(row);
      room -= h;
      ++taken;
      continue;
    }
    // A row too tall for a fresh column is split, since another page would give it no more space.
    // Room 100 holds (100 - 11) / 11.5, so 7 lines; the rest stays in rows under the same label
    // and opens the next part.
    if (fitting.empty() && fresh) {
      size_t fit = static_cast<size_t>(std::max(1.0, (room - 11) / 11.5));
      fit = std::min(fit, lines.size());
      fitting.push_back({row.first, rejoin_lines(lines, 0, fit)});
      row.second = rejoin_lines(lines, fit, lines.size());
    }
    break;
  }
  rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(taken));
  return fitting;
}

FlowStep rows_step(std::vector<pdf::LabelValue> rows, double x, double width, double label_width,
                   double gap) {
  // The step is a const callable, so what remains lives behind a shared pointer to survive from
  // one page to the next.
  auto left = std::make_shared<std::vector<pdf::LabelValue>>(std::move(rows));
  return [=](pdf::PdfDocument& doc, FlowColumn& column, double& y) {
    const double top = y - gap;
    // The value width given here must match what draw_label_value_rows leaves for values, or the
    // lines counted differ from those drawn.
    auto fitting = take_fitting_rows(*left, width - label_width - 8, top - column.floor,
                                     !column.drawn_on_page);
    if (!fitting.empty()) {
      y = pdf::draw_label_value_rows(doc, x, top, width, label_width, fitting);
      column.drawn_on_page = true;
    }
    return left->empty();
  };
}

FlowStep text_step(std::string text, double x, double width, pdf::PdfFontId font, double size,
                   pdf::PdfColour colour, double gap) {
  auto lines = std::make_shared<std::vector<std::string>>(
      pdf::break_text_lines(text, font == pdf::PdfFontId::Bold, size, width));
  auto first = std::make_shared<size_t>(0);
  return [=](pdf::PdfDocument& doc, FlowColumn& column, double& y) {
    // Has to agree with the line height of draw_wrapped_text. At size 10 a line takes 14.2, so a
    // room of 50 holds three lines.
    const double line_height = 1.42 * size;
    const double top = y - gap;
    size_t end = *first;
    while (end < lines->size() &&
           top - line_height * static_cast<double>(end - *first + 1) >= column.floor) {
      ++end;
    }
    // On a fresh column one line is drawn even if it passes the floor, because waiting for another
    // page would not help.
    if (end == *first && !column.drawn_on_page) ++end;
    if (end > *first) {
      y = pdf::draw_wrapped_text(doc, x, top, width, rejoin_lines(*lines, *first, end), font, size,
                                 colour);
      column.drawn_on_page = true;
      *first = end;
    }
    return *first >= lines->size();
  };
}

FlowStep heading_step(std::string label, double x, double gap, double room_below) {
  return [=](pdf::PdfDocument& doc, FlowColumn& column, double& y) {
    const double top = column.drawn_on_page ? y - gap : y;
    // Asks for 24 for the heading plus room_below, so a heading is not left alone at the foot of a
    // page. With y 120, gap 14, room_below 40 and floor 58, 106 - 64 = 42 is too low and it moves
    // on. A fresh column skips the test and the gap.
    if (column.drawn_on_page && top - 24 - room_below < column.floor) return false;
    y = pdf::draw_section_heading(doc, x, top, label);
    column.drawn_on_page = true;
    return true;
  };
}

FlowStep table_step(double x, std::vector<pdf::TableColumn> columns,
                    std::vector<std::string> headers, std::vector<pdf::TableRow> rows,
                    pdf::TableStyle style, double gap) {
  struct Table {
    std::vector<pdf::TableColumn> columns;
    std::vector<std::string> headers;
    std::vector<pdf::TableRow> rows;
    pdf::TableStyle style;
    size_t next = 0;
  };
  auto t = std::make_shared<Table>(
      Table{std::move(columns), std::move(headers), std::move(rows), std::move(style), 0});
  return [=](pdf::PdfDocument& doc, FlowColumn& column, double& y) {
    const double top = y - gap;
    // The header's height comes off first because every part of the table repeats the header.
    double room = top - column.floor - pdf::table_header_height(t->columns, t->headers);
    size_t end = t->next;
    while (end < t->rows.size()) {
      const double h = std::max(20.0, pdf::table_row_height(t->columns, t->rows[end], t->style));
      if (h > room) break;
      room -= h;
      ++end;
    }
    if (end == t->next && end < t->rows.size()) {
      if (column.drawn_on_page) return false;
      // A row taller than a whole column is drawn alone; the table splits it.
      ++end;
    }
    std::vector<pdf::TableRow> part(t->rows.begin() + static_cast<std::ptrdiff_t>(t->next),
                                    t->rows.begin() + static_cast<std::ptrdiff_t>(end));
    pdf::TableStyle style = t->style;
    // Row numbers carry on across parts: after 12 rows drawn, the next part starts at the first
    // number plus 12.
    style.first_row_number = t->style.first_row_number + t->next;
    y = pdf::draw_table_at(doc, x, top, t->columns, t->headers, part, style);
    column.drawn_on_page = true;
    t->next = end;
    return t->next >= t->rows.size();
  };
}

FlowStep drawing_step(std::function<bool(double y)> fits,
                      std::function<void(pdf::PdfDocument&, double& y)> draw) {
  return [fits = std::move(fits), draw = std::move(draw)](pdf::PdfDocument& doc, FlowColumn& column,
                                                          double& y) {
    if (fits(y)) {
      draw(doc, y);
      column.drawn_on_page = true;
    }
    // Done in either case: a drawing that does not fit is left out, not carried to the next page.
    return true;
  };
}

}  // namespace loomaris::lab
