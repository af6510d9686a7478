// The commercial page. The quantity grid runs across the left column and
// breaks onto continuation pages by itself. Under it the terms and notes
// (left) and the reference costing and recipients (right, from the top of
// that page) are two columns that go on together onto further continuation
// pages where they are long: no text, costing line or recipient is drawn
// past the bottom limit.
#include "lab/document/column_flow.hpp"
#include "lab/document/page_text.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/table.hpp"
#include "rfq/document/packet_pages.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::rfq {

namespace {

constexpr double kLeftX = 40;
constexpr double kLeftWidth = 452;
constexpr double kRightX = 506;
constexpr double kRightWidth = 295.89;
constexpr double kTop = 487.28;
// The first line of 9.5 pt text: what a heading needs under it.
constexpr double kTextLine = 9.5 * 1.42;

pdf::TableStyle grid_style(std::vector<size_t> bold_columns) {
  pdf::TableStyle style;
  style.bold_columns = std::move(bold_columns);
  style.font_size = 8.5;
  style.min_row_height = 24;
  return style;
}

double draw_quantity_grid(pdf::PdfDocument& doc, const RfqPacketRenderInput& input) {
  const double below = pdf::draw_section_heading(doc, kLeftX, kTop, "Quantities");
  const std::vector<pdf::TableColumn> columns = {{190, pdf::ColumnAlign::Left},
                                                 {92, pdf::ColumnAlign::Center},
                                                 {80, pdf::ColumnAlign::Center},
                                                 {90, pdf::ColumnAlign::Center}};
  std::vector<pdf::TableRow> rows;
  for (const RfqQuantityPdfRow& q : input.quantity_rows) {
    rows.push_back({q.colourway.empty() ? std::string(lab::kDash) : q.colourway, q.size_label,
                    q.ratio ? text::int_to_text(*q.ratio) : std::string(lab::kDash),
                    text::int_to_text(q.quantity)});
  }
  rows.push_back({"Total", "", "", text::int_to_text(input.quantity_total)});
  return pdf::draw_table_at(doc, kLeftX, below - 6, columns,
                            {"Colourway", "Size", "Ratio", "Quantity"}, rows, grid_style({3}));
}

std::optional<std::string> trimmed_text(const std::optional<std::string>& text) {
  if (!text || text::is_blank(*text)) return std::nullopt;
  return std::string(text::trim_unicode_ws(*text));
}

// A column without panel or heading of its own whose continuations start
// at the top of the page and that stops at the bottom limit.
lab::FlowColumn open_column(double x, double width, double first_top) {
  lab::FlowColumn column;
  column.x = x;
  column.width = width;
  column.first_top = first_top;
  column.next_top = kTop;
  column.floor = 58;
  return column;
}

lab::FlowColumn terms_column(const RfqPacketRenderInput& input, double top) {
  lab::FlowColumn column = open_column(kLeftX, kLeftWidth, top);
  column.steps.push_back(lab::heading_step("Commercial terms", kLeftX, 0, 6 + kTextLine));
  if (std::optional<std::string> terms = trimmed_text(input.terms)) {
    column.steps.push_back(
        lab::text_step(*terms, kLeftX, kLeftWidth, pdf::PdfFontId::Regular, 9.5, pdf::INK, 6));
  } else {
    column.steps.push_back(lab::text_step("No special terms recorded for this packet.", kLeftX,
                                          kLeftWidth, pdf::PdfFontId::Regular, 9.5, pdf::MUTED, 6));
  }
  if (std::optional<std::string> notes = trimmed_text(input.notes)) {
    column.steps.push_back(lab::heading_step("Notes", kLeftX, 10, 6 + kTextLine));
    column.steps.push_back(
        lab::text_step(*notes, kLeftX, kLeftWidth, pdf::PdfFontId::Regular, 9.5, pdf::INK, 6));
  }
  return column;
}

// The reference costing panel: as many lines as fit on the page inside a
// panel that closes 10 under them, the rest in a panel of its own on the
// next page.
lab::FlowStep costing_step(std::vector<pdf::LabelValue> rows) {
  auto left = std::make_shared<std::vector<pdf::LabelValue>>(std::move(rows));
  return [left](pdf::PdfDocument& doc, lab::FlowColumn& column, double& y) {
    const double value_width = kRightWidth - 16 - 150 - 8;
    std::vector<pdf::LabelValue> fitting =
        lab::take_fitting_rows(*left, value_width, y - 52 - column.floor, !column.drawn_on_page);
    if (fitting.empty()) return false;
    const double height = 52 + pdf::label_value_rows_height(kRightWidth - 16, 150, fitting);
    pdf::draw_panel(doc, kRightX, y, kRightWidth, height, pdf::PANEL, pdf::RULE);
    const double below = pdf::draw_section_heading(doc, kRightX + 16, y - 14, "Reference costing");
    pdf::draw_label_value_rows(doc, kRightX + 8, below - 4, kRightWidth - 16, 150, fitting);
    y -= height;
    column.drawn_on_page = true;
    return left->empty();
  };
}

lab::FlowColumn recipients_column(const RfqPacketRenderInput& input) {
  lab::FlowColumn column = open_column(kRightX, kRightWidth, kTop);
  if (!input.costing_rows.empty()) column.steps.push_back(costing_step(input.costing_rows));
  if (input.recipient_rows.empty()) {
    column.steps.push_back(lab::heading_step("Recipients", kRightX, 14, 6 + 9 * 1.42));
    column.steps.push_back(lab::text_step("No recipients recorded for this packet yet.", kRightX,
                                          kRightWidth, pdf::PdfFontId::Oblique, 9, pdf::MUTED, 6));
    return column;
  }
  const std::vector<pdf::TableColumn> columns = {{112, pdf::ColumnAlign::Left},
                                                 {62, pdf::ColumnAlign::Left},
                                                 {58, pdf::ColumnAlign::Center},
                                                 {63.89, pdf::ColumnAlign::Right}};
  const std::vector<std::string> headers = {"Recipient", "Kind", "Status", "Sample fee"};
  std::vector<pdf::TableRow> rows;
  for (const RfqRecipientPdfRow& r : input.recipient_rows) {
    rows.push_back({r.vendor_name, lab::text_or_dash(r.kind), r.status, lab::text_or_dash(r.fee)});
  }
  const pdf::TableStyle style = grid_style({});
  const double opening = pdf::table_opening_height(columns, headers, rows, style);
  column.steps.push_back(lab::heading_step("Recipients", kRightX, 14, 6 + opening));
  column.steps.push_back(lab::table_step(kRightX, columns, headers, std::move(rows), style, 6));
  return column;
}

}  // namespace

void draw_commercial_page(pdf::PdfDocument& doc, const RfqPacketRenderInput& input) {
  pdf::begin_pdf_page(
      doc, "RFQ \u00b7 Quantities, Terms & Recipients", "Quantities, Terms & Recipients",
      input.packet_no + "  |  total quantity " + text::int_to_text(input.quantity_total), false);
  double y = draw_quantity_grid(doc, input) - 16;
  if (y - 120 < 58) {
    pdf::begin_continuation_page(doc);
    y = kTop;
  }
  std::vector<lab::FlowColumn> columns = {terms_column(input, y), recipients_column(input)};
  lab::run_column_flow(doc, columns);
  doc.cursor_y = 58;
}

}  // namespace loomaris::rfq
