/*
 * Lays out blocks of text from the top down, each as high as the number of lines its text wraps
 * to. Blocks given a top draw there and mostly return the y below them, while draw_label_value_row
 * and draw_paragraph work from doc.cursor_y and test the remaining space before they draw. Later
 * operators paint over earlier ones, so backgrounds are drawn before their text.
 */
#include "pdf/blocks.hpp"

#include <algorithm>

#include "pdf/drawing.hpp"
#include "pdf/text_fit.hpp"
#include "text/unicode.hpp"

namespace loomaris::pdf {

// With y = 500 the bar covers 486 to 500, the label's baseline is at 488.5 and 476 is returned,
// which leaves 10 below the bar.
double draw_section_heading(PdfDocument& doc, double x, double y, std::string_view label) {
  set_fill_colour(doc, ACCENT);
  fill_rect(doc, x, y - 14, 4, 14);
  draw_text(doc, x + 12, y - 11.5, PdfFontId::Bold, 9.5, INK, text::unicode_upper(label), 0.12);
  return y - 24;
}

void draw_panel(PdfDocument& doc, double x, double top, double width, double height, PdfColour fill,
                std::optional<PdfColour> outline) {
  set_fill_colour(doc, fill);
  // The path wants the lower-left corner, hence top - height. It paints nothing itself; the
  // operator appended below does.
  rounded_rect_path(doc, x, top - height, width, height, 10);
  if (outline) {
    set_stroke_colour(doc, *outline);
    append_content_line(doc, "0.75 w B");
  } else {
    append_content_line(doc, "f");
  }
}

namespace {

// Row height of a value of `lines` lines: 11.5 per line plus 11, at least 24.
double label_row_height(size_t lines) {
  // One line gives 22.5, raised to 24; two lines give 34 and three give 45.5.
  return std::max(static_cast<double>(lines) * 11.5 + 11, 24.0);
}

// The label and value lines of one row whose top is y.
void draw_label_and_value(PdfDocument& doc, double x, double y, double label_width,
                          std::string_view label, double label_fit,
                          const std::vector<std::string>& lines) {
  // The label is upper-cased before it is cut, because capitals are wider and the cut must fit
  // what is printed. It stays on one line, level with the first value line.
  draw_text(doc, x + 8, y - 15.5, PdfFontId::Bold, 7, MUTED,
            ellipsize_label(text::unicode_upper(label), 0.06, label_fit), 0.06);
  for (size_t k = 0; k < lines.size(); ++k) {
    draw_text(doc, x + label_width, y - 15.5 - 11.5 * static_cast<double>(k), PdfFontId::Bold, 8.5,
              INK, lines[k], 0);
  }
}

}  // namespace

double draw_label_value_rows(PdfDocument& doc, double x, double top, double width,
                             double label_width, const std::vector<LabelValue>& rows) {
  double y = top;
  size_t i = 0;
  for (const auto& [label, value] : rows) {
    auto lines = break_text_lines(value, true, 8.5, width - label_width - 8);
    double h = label_row_height(lines.size());
    // The count starts afresh with each block, unlike doc.row_index, which runs on through the
    // page.
    if (i % 2 == 0) {
      set_fill_colour(doc, PANEL);
      fill_rect(doc, x, y - h, width, h);
    }
    draw_label_and_value(doc, x, y, label_width, label, label_width - 16, lines);
    y -= h;
    ++i;
  }
  return y;
}

double label_value_rows_height(double width, double label_width,
                               const std::vector<LabelValue>& rows) {
  double h = 0;
  for (const LabelValue& row : rows) {
    // Font weight, size and wrap width must match those in draw_label_value_rows, or the height
    // reserved would differ from the height drawn.
    h += label_row_height(break_text_lines(row.second, true, 8.5, width - label_width - 8).size());
  }
  return h;
}

void draw_label_value_row(PdfDocument& doc, std::string_view label, std::string_view value) {
  const double width = content_width(doc);
  auto lines = break_text_lines(value, true, 8.5, width - 150 - 8);
  double h = label_row_height(lines.size());
  // The break comes before the shading test because a new page resets both the cursor and
  // row_index: the first row there is shaded. On a landscape page with the cursor at 80, a row of
  // 24 would end at 56, below the limit of 58, and moves on.
  if (bottom_limit(doc) > doc.cursor_y - h) begin_continuation_page(doc);
  if (doc.row_index % 2 == 0) {
    set_fill_colour(doc, PANEL);
    fill_rect(doc, doc.margin, doc.cursor_y - h, width, h);
  }
  ++doc.row_index;
  // 134 is the label column of 150 less 8 on either side, as in draw_label_value_rows.
  draw_label_and_value(doc, doc.margin, doc.cursor_y, 150, label, 134, lines);
  doc.cursor_y -= h;
}

double draw_wrapped_text(PdfDocument& doc, double x, double top, double max_width,
                         std::string_view text, PdfFontId font, double size, PdfColour colour) {
  double y = top;
  for (const std::string& line : break_text_lines(text, font == PdfFontId::Bold, size, max_width)) {
    draw_text(doc, x, y - size, font, size, colour, line, 0);
    y -= 1.42 * size;
  }
  return y;
}

void draw_paragraph(PdfDocument& doc, std::string_view text) {
  for (const std::string& line : break_text_lines(text, false, 9, content_width(doc))) {
    // 12.78 is 1.42 x 9, the line step. The test runs for each line, so a paragraph can split
    // across pages, and the cursor is read again after a break.
    if (bottom_limit(doc) > doc.cursor_y - 12.78) begin_continuation_page(doc);
    draw_text(doc, doc.margin, doc.cursor_y - 9, PdfFontId::Oblique, 9, MUTED, line, 0);
    doc.cursor_y -= 12.78;
  }
}

void draw_bullet_list(PdfDocument& doc, double x, double top, double width,
                      const std::vector<std::string>& items, double size) {
  double y = top;
  for (const std::string& item : items) {
    auto lines = break_text_lines(item, false, size, width - 14);
    set_fill_colour(doc, ACCENT);
    fill_rect(doc, x, y - size + 1, 4, 4);
    for (size_t i = 0; i < lines.size(); ++i) {
      draw_text(doc, x + 14, y - size - static_cast<double>(i) * 1.38 * size, PdfFontId::Regular,
                size, INK, lines[i], 0);
    }
    // Each item takes 1.38 x size per line plus a gap of 5: at size 8.5, two lines take 28.46.
    y -= static_cast<double>(lines.size()) * 1.38 * size + 5;
  }
}

void draw_notes_panel(PdfDocument& doc, double top, const std::vector<std::string>& notes) {
  // 48 is made up of 14 above the heading, 24 for the heading, 6 before the first note and 4 at
  // the foot.
  double h = 48;
  for (const std::string& note : notes) {
    h += 11.7 * static_cast<double>(break_text_lines(note, false, 8.5, 701.89).size()) + 5;
  }
  double y = top;
  // The height is known before anything is drawn, so the panel moves whole to the next page. 58
  // and 487.28 are the landscape values of bottom_limit and first_cursor_y.
  if (y - h < 58) {
    begin_continuation_page(doc);
    y = 487.28;
  }
  draw_panel(doc, 40, y, 761.89, h, PANEL, RULE);
  double below = draw_section_heading(doc, 56, y - 14, "Notes");
  draw_bullet_list(doc, 56, below - 6, 729.89, notes, 8.5);
  doc.cursor_y = y - h;
}

}  // namespace loomaris::pdf
