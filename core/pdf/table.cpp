/*
 * Lays out and draws tables with a header band, wrapped cells and page breaks. draw_table scales
 * relative widths to the page and hands over to draw_table_at, which wraps the labels, places the
 * band and then draws row by row, moving y down the page. A row that does not fit goes to a new
 * page under a repeated band, and one too tall even for that is split by lines. The height
 * functions repeat the arithmetic of the drawing code so that space can be judged beforehand; the
 * two must change together.
 */
#include "pdf/table.hpp"

#include <algorithm>
#include <cmath>

#include "pdf/drawing.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"
#include "text/unicode.hpp"

namespace loomaris::pdf {

namespace {

// Everything one table call keeps while it draws.
struct Layout {
  double x = 0;
  double size = 8.5;
  double lh = 8.5 * 1.34;
  double total_width = 0;
  // The left edge of each column, summed up from x.
  std::vector<double> column_x;
  // Holds pointers to the columns and wrapped labels of the running draw_table_at call, so a
  // Layout must not outlive that call.
  TableHeaderBand band;
};

bool is_bold_column(const TableStyle& style, size_t j) {
  return j == 0 || std::find(style.bold_columns.begin(), style.bold_columns.end(), j) !=
                       style.bold_columns.end();
}

// Begins a continuation page and draws the header band at its top; returns the
// y under the band.
double continue_with_header(PdfDocument& doc, Layout& layout) {
  begin_continuation_page(doc);
  layout.band.top = doc.cursor_y;
  draw_table_header_band(doc, layout.band);
  // The cursor stays at the top of the band; the caller carries y on from here.
  return doc.cursor_y - layout.band.height;
}

// Lines [first, end) of a row's cells as one band of height h whose top is y.
void draw_row_part(PdfDocument& doc, const Layout& layout, const std::vector<TableColumn>& columns,
                   const TableStyle& style, const std::vector<std::vector<std::string>>& cells,
                   bool shaded, size_t first, size_t end, double y, double h) {
  if (shaded) {
    set_fill_colour(doc, PANEL);
    fill_rect(doc, layout.x, y - h, layout.total_width, h);
  }
  // Painted after the shading so that it covers it, and before the texts so that they stay
  // visible.
  if (style.highlight_column && *style.highlight_column < columns.size()) {
    size_t i = *style.highlight_column;
    set_fill_colour(doc, HIGHLIGHT);
    fill_rect(doc, layout.column_x[i], y - h, columns[i].width, h);
  }
  for (size_t j = 0; j < columns.size(); ++j) {
    const auto& lines = cells[j];
    // Cells of one row can have different line counts; a shorter cell just ends early.
    for (size_t k = first; k < end && k < lines.size(); ++k) {
      // k counts from the top of the whole row, not of this part, so a continued part has no bold
      // or INK line of its own.
      bool bold = k == 0 && is_bold_column(style, j);
      PdfFontId font = bold ? PdfFontId::Bold : PdfFontId::Regular;
      // With y at 700 and size 8.5 the first baseline is at 687 and the next at 675.61. Counting
      // from first starts every part at its own top.
      double baseline = y - layout.size - 4.5 - static_cast<double>(k - first) * layout.lh;
      double tw = measure_text_width(lines[k], bold, layout.size);
      double cx = layout.column_x[j];
      double tx = cx + 10;
      if (columns[j].align == ColumnAlign::Center) tx = cx + columns[j].width / 2 - tw / 2;
      if (columns[j].align == ColumnAlign::Right) tx = cx + columns[j].width - 10 - tw;
      draw_text(doc, tx, baseline, font, layout.size, k == 0 ? INK : MUTED, lines[k], 0);
    }
  }
  set_stroke_colour(doc, RULE);
  stroke_line(doc, layout.x, y - h, layout.x + layout.total_width, y - h, 0.5);
}

}  // namespace

// Must give the same height as the row loop in draw_table_at, since the decision to break before
// the table rests on it. Two lines at size 8.5 need 2 * 11.39 + 9 = 31.78.
double table_row_height(const std::vector<TableColumn>& columns, const TableRow& row,
                        const TableStyle& style) {
  const double size = style.font_size > 0 ? style.font_size : 8.5;
  size_t most_lines = 1;
  for (size_t j = 0; j < columns.size(); ++j) {
    std::string_view cell = j < row.size() ? std::string_view(row[j]) : std::string_view();
    most_lines = std::max(
        most_lines,
        break_text_lines(cell, is_bold_column(style, j), size, columns[j].width - 16).size());
  }
  double h = static_cast<double>(most_lines) * 1.34 * size + 9;
  // NaN stands for no minimum.
  if (!std::isnan(style.min_row_height)) h = std::max(h, style.min_row_height);
  return h;
}

double table_header_height(const std::vector<TableColumn>& columns,
                           const std::vector<std::string>& headers) {
  for (size_t j = 0; j < columns.size(); ++j) {
    // Measured in upper case, as the band prints it; a column without a header counts as an empty
    // label.
    std::string label = j < headers.size() ? text::unicode_upper(headers[j]) : std::string();
    if (wrap_text_lines(label, 7.5, 0.1, columns[j].width - 16).size() > 1) return 34;
  }
  return 24;
}

double table_opening_height(const std::vector<TableColumn>& columns,
                            const std::vector<std::string>& headers,
                            const std::vector<TableRow>& rows, const TableStyle& style) {
  // A one-line header over a one-line row at size 8.5, without a larger minimum, needs 24 + 20.39
  // = 44.39.
  return table_header_height(columns, headers) +
         (rows.empty() ? 20 : std::max(20.0, table_row_height(columns, rows.front(), style)));
}

void draw_table_header_band(PdfDocument& doc, const TableHeaderBand& band) {
  set_fill_colour(doc, INK);
  rounded_rect_path(doc, band.x, band.top - band.height, band.total_width, band.height, 6);
  append_content_line(doc, "f");
  // Square at the foot: 7 high, it covers the lower corners of radius 6, so that only the upper
  // ones stay round.
  fill_rect(doc, band.x, band.top - band.height, band.total_width, 7);
  double cx = band.x;
  const size_t count = std::min(band.columns->size(), band.label_lines->size());
  for (size_t i = 0; i < count; ++i) {
    const TableColumn& column = (*band.columns)[i];
    const auto& lines = (*band.label_lines)[i];
    // Centres the block of lines, 9.5 apart. In a band of 24 one line sits 14.75 below the top; in
    // a band of 34 two lines sit 15 and 24.5 below it.
    double baseline = band.top - (band.height - 9.5 * static_cast<double>(lines.size())) / 2 - 7.5;
    for (const std::string& line : lines) {
      // Measured with the same 0.1 spacing as it is drawn with, or centred and right-aligned
      // labels would be off.
      double w = spaced_text_width(line, true, 7.5, 0.1);
      double tx = cx + 10;
      if (column.align == ColumnAlign::Center) tx = cx + column.width / 2 - w / 2;
      if (column.align == ColumnAlign::Right) tx = cx + column.width - 10 - w;
      draw_text(doc, tx, baseline, PdfFontId::Bold, 7.5, WHITE, line, 0.1);
      baseline -= 9.5;
    }
    cx += column.width;
  }
}

// Draws from y downwards, y growing up the page, and returns the y under the last row, which is
// also left in doc.cursor_y. That y can be on a later page than the one given.
double draw_table_at(PdfDocument& doc, double x, double y, const std::vector<TableColumn>& columns,
                     const std::vector<std::string>& headers, const std::vector<TableRow>& rows,
                     const TableStyle& style) {
  Layout layout;
  layout.x = x;
  layout.size = style.font_size > 0 ? style.font_size : 8.5;
  layout.lh = 1.34 * layout.size;
  for (const TableColumn& column : columns) {
    layout.column_x.push_back(x + layout.total_width);
    layout.total_width += column.width;
  }

  // The band keeps a pointer to these lines for every repeated header, so they must live until the
  // last row is drawn.
  std::vector<std::vector<std::string>> header_lines;
  bool two_lines = false;
  for (size_t j = 0; j < columns.size(); ++j) {
    std::string label = j < headers.size() ? text::unicode_upper(headers[j]) : std::string();
    header_lines.push_back(wrap_text_lines(label, 7.5, 0.1, columns[j].width - 16));
    two_lines = two_lines || header_lines.back().size() > 1;
  }
  layout.band = {x, y, two_lines ? 34.0 : 24.0, layout.total_width, &columns, &header_lines};
  const double hh = layout.band.height;
  const double bottom = bottom_limit(doc);

  // The header goes where its first row fits under it too (20 at the least),
  // so that no header band is left alone at the foot of a page.
  if (bottom > y - table_opening_height(columns, headers, rows, style) && y < first_cursor_y(doc)) {
    begin_continuation_page(doc);
    y = doc.cursor_y;
  }
  layout.band.top = y;
  draw_table_header_band(doc, layout.band);
  y -= hh;

  // Even numbers are shaded. The count goes on over page breaks, and a caller can choose where it
  // starts.
  size_t r = style.first_row_number;
  for (const TableRow& row : rows) {
    std::vector<std::vector<std::string>> cells;
    size_t most_lines = 1;
    for (size_t j = 0; j < columns.size(); ++j) {
      std::string_view cell = j < row.size() ? std::string_view(row[j]) : std::string_view();
      cells.push_back(
          break_text_lines(cell, is_bold_column(style, j), layout.size, columns[j].width - 16));
      most_lines = std::max(most_lines, cells.back().size());
    }
    double h = static_cast<double>(most_lines) * layout.lh + 9;
    if (!std::isnan(style.min_row_height)) h = std::max(h, style.min_row_height);
    bool shaded = r % 2 == 0;
    ++r;

    // A row moves to a fresh page whole before any splitting is tried; the test below then runs
    // against the new y.
    if (bottom > y - h) y = continue_with_header(doc, layout);
    if (bottom <= y - h) {
      draw_row_part(doc, layout, columns, style, cells, shaded, 0, most_lines, y, h);
      y -= h;
      continue;
    }
    // Taller than a whole page: as many lines as fit on each page, the same
    // shading on every part, the header band above each continuation.
    const double floor_h = std::isnan(style.min_row_height) ? 0 : style.min_row_height;
    size_t first = 0;
    for (;;) {
      double room = y - bottom;
      size_t left = most_lines - first;
      // Whole lines that fit beside the 9 of padding: with room 100 and a line height of 11.39, 91
      // / 11.39 gives 7.
      double lines_room = std::floor((room - 9) / layout.lh);
      size_t fit = left;
      // Compared as doubles, so a negative count is not converted to size_t. At least one line is
      // taken even without room, otherwise first would not advance and the loop would not end.
      if (lines_room < static_cast<double>(left)) {
        fit = lines_room < 1 ? 1 : static_cast<size_t>(lines_room);
      }
      if (fit >= left) {
        double need = static_cast<double>(left) * layout.lh + 9;
        // The last part may be stretched towards the minimum row height, but not past the room
        // left on the page; its own lines take precedence over both.
        double part = std::max(need, std::min(floor_h, room));
        draw_row_part(doc, layout, columns, style, cells, shaded, first, most_lines, y, part);
        y -= part;
        break;
      }
      double part = static_cast<double>(fit) * layout.lh + 9;
      draw_row_part(doc, layout, columns, style, cells, shaded, first, first + fit, y, part);
      first += fit;
      y = continue_with_header(doc, layout);
    }
  }
  doc.cursor_y = y;
  return y;
}

void draw_table(PdfDocument& doc, const std::vector<TableColumn>& relative_columns,
                const std::vector<std::string>& headers, const std::vector<TableRow>& rows,
                double font_size) {
  double total = 0;
  for (const TableColumn& column : relative_columns) total += column.width;
  // Widths 1 and 3 on a content width of 500 become 125 and 375. When the widths add up to nothing
  // they stay as they are, which avoids dividing by zero.
  double scale = total > 0 ? content_width(doc) / total : 1;
  std::vector<TableColumn> columns = relative_columns;
  for (TableColumn& column : columns) column.width *= scale;
  TableStyle style;
  style.font_size = font_size;
  style.min_row_height = 0;
  double y = draw_table_at(doc, doc.margin, doc.cursor_y, columns, headers, rows, style);
  // Replaces the cursor set by draw_table_at, leaving a gap of 6 under the table.
  doc.cursor_y = y - 6;
}

}  // namespace loomaris::pdf
