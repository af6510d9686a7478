// Tables on the page canvas: a dark header band of upper-cased column titles,
// then body rows of wrapped cell texts with zebra shading, an optional
// highlighted column and a thin rule under every row. A table breaks onto
// continuation pages by itself and repeats its header band on each; a row
// taller than a whole page is split between pages line by line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pdf/document.hpp"

namespace loomaris::pdf {

// Any value other than Center and Right draws left-aligned.
enum class ColumnAlign : int { Left = 0, Center = 1, Right = 2 };

struct TableColumn {
  double width = 0;  // points, or a relative weight for draw_table
  ColumnAlign align = ColumnAlign::Left;
};

struct TableStyle {
  // A column shaded HIGHLIGHT in every body row (the base size of measurement tables).
  std::optional<size_t> highlight_column;
  // Columns whose first line is bold; column 0 always is.
  std::vector<size_t> bold_columns;
  // Body text size; not above 0 (or NaN) means 8.5.
  double font_size = 8.5;
  // Lower bound of every body row's height; NaN means none.
  double min_row_height = 0;
  // The zebra count of the first body row: a table drawn in parts by its
  // caller keeps its shading from part to part.
  size_t first_row_number = 0;
};

using TableRow = std::vector<std::string>;

// A body row's height: its tallest cell's lines, at least the style's minimum.
double table_row_height(const std::vector<TableColumn>& columns, const TableRow& row,
                        const TableStyle& style);
// The header band's height: 34 when a column's label takes two lines, else 24.
double table_header_height(const std::vector<TableColumn>& columns,
                           const std::vector<std::string>& headers);
// The header band and the first row (20 at the least): the room a table
// needs where it starts; with less it starts on a continuation page.
double table_opening_height(const std::vector<TableColumn>& columns,
                            const std::vector<std::string>& headers,
                            const std::vector<TableRow>& rows, const TableStyle& style);

// The table with its top-left corner at (x, y): missing headers and cells are
// empty, surplus cells ignored. Returns the y below the table and leaves the
// cursor there.
double draw_table_at(PdfDocument& doc, double x, double y, const std::vector<TableColumn>& columns,
                     const std::vector<std::string>& headers, const std::vector<TableRow>& rows,
                     const TableStyle& style);

// The table across the content width at the cursor: relative widths scaled to
// the content width (left as they are when their sum is not above 0); the
// cursor goes 6 below it.
void draw_table(PdfDocument& doc, const std::vector<TableColumn>& relative_columns,
                const std::vector<std::string>& headers, const std::vector<TableRow>& rows,
                double font_size);

// The header band: ink with rounded top corners, each column's wrapped and
// upper-cased label lines in white bold 7.5 pt, centred vertically.
struct TableHeaderBand {
  double x = 0;
  double top = 0;
  double height = 24;
  double total_width = 0;
  const std::vector<TableColumn>* columns = nullptr;
  const std::vector<std::vector<std::string>>* label_lines = nullptr;  // one list per column
};
void draw_table_header_band(PdfDocument& doc, const TableHeaderBand& band);

}  // namespace loomaris::pdf
