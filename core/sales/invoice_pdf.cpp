#include "sales/invoice_pdf.hpp"

#include <limits>
#include <vector>

#include "base/core_error.hpp"
#include "pdf/blocks.hpp"
#include "pdf/document.hpp"
#include "pdf/drawing.hpp"
#include "pdf/file_writer.hpp"
#include "pdf/number_format.hpp"
#include "pdf/table.hpp"
#include "pdf/winansi.hpp"
#include "sales/records.hpp"
#include "sales/value_lists.hpp"
#include "seasons/styles.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris::sales {

namespace {

constexpr std::string_view kCurrency = "BDT";
constexpr pdf::PdfColour kBandBrandGrey{0.85, 0.85, 0.85};
// The invoice lends the document no images.
const pdf::PdfImageTable kNoImages;
const pdf::PdfImageNames kNoNames;

std::string money(int64_t minor) {
  return pdf::format_money_minor(minor, kCurrency);
}

std::string style_text(db::Connection& db, int64_t style_id) {
  std::optional<seasons::Style> style = seasons::get_style(db, style_id);
  if (!style) return "style-" + text::int_to_text(style_id);
  return style->code + " — " + style->name;
}

std::string sizes_text(db::Connection& db, const SalesOrderLine& line) {
  if (line.size_unspecified) return "size not recorded";
  std::string out;
  for (const SalesOrderSize& size : load_sales_order_sizes(db, line.id)) {
    if (!out.empty()) out += ", ";
    out += size.size_label + " x " + text::int_to_text(size.qty);
  }
  return out;
}

std::vector<pdf::TableRow> item_rows(db::Connection& db, int64_t order_id) {
  std::vector<pdf::TableRow> rows;
  for (const SalesOrderLine& line : load_sales_order_lines(db, order_id)) {
    rows.push_back({style_text(db, line.style_id), line.colourway, sizes_text(db, line),
                    text::int_to_text(line.qty), money(line.unit_price_minor),
                    money(line.line_total_minor)});
  }
  return rows;
}

// "partially_returned" prints as two words.
std::string status_text(std::string status) {
  for (char& c : status) {
    if (c == '_') c = ' ';
  }
  return status;
}

// Rows of optional columns are left out when the column is NULL, kept when it is empty.
std::vector<pdf::LabelValue> fact_rows(const SalesOrder& order, std::string_view invoice_date) {
  std::vector<pdf::LabelValue> facts = {{"Order", order.order_no},
                                        {"Date", std::string(invoice_date)},
                                        {"Customer", order.customer_name}};
  if (order.customer_phone) facts.emplace_back("Phone", *order.customer_phone);
  facts.emplace_back("Channel", sales_channel_label(order.channel));
  facts.emplace_back("Payment", pay_state_label(order.pay_state));
  facts.emplace_back("Status", status_text(order.status));
  if (order.courier) facts.emplace_back("Courier", *order.courier);
  if (order.consignment_id) facts.emplace_back("Consignment", *order.consignment_id);
  return facts;
}

// The stored totals as they stand; nothing is recomputed from the lines.
std::vector<pdf::LabelValue> total_rows(const SalesOrder& order) {
  std::vector<pdf::LabelValue> totals = {{"Total", money(order.total_minor)}};
  if (order.refunded_minor > 0) {
    const int64_t net = text::checked_sub(order.total_minor, order.refunded_minor)
                            .value_or(std::numeric_limits<int64_t>::min());
    totals.emplace_back("Refunded", money(order.refunded_minor));
    totals.emplace_back("Net", money(net));
  }
  return totals;
}

// The dark band across the top of the first page, then the brand once more below it.
void draw_header(pdf::PdfDocument& doc, const std::string& order_no,
                 const std::optional<std::string>& brand) {
  const double y0 = doc.cursor_y;
  const double right = doc.page_width - doc.margin - 14;
  pdf::set_fill_colour(doc, pdf::INK);
  pdf::fill_rect(doc, doc.margin, y0 - 62, pdf::content_width(doc), 62);
  pdf::draw_text(doc, doc.margin + 14, y0 - 38, pdf::PdfFontId::Bold, 17, pdf::WHITE, "INVOICE", 0);
  const double number_width = pdf::measure_text_width(order_no, true, 12);
  pdf::draw_text(doc, right - number_width, y0 - 38, pdf::PdfFontId::Bold, 12, pdf::ACCENT,
                 order_no, 0);
  pdf::draw_text(doc, doc.margin + 14, y0 - 54, pdf::PdfFontId::Regular, 9, kBandBrandGrey,
                 brand.value_or(""), 0);
  doc.cursor_y = y0 - 74;
  if (brand) {
    pdf::draw_text(doc, doc.margin, doc.cursor_y - 15, pdf::PdfFontId::Bold, 16, pdf::INK, *brand,
                   0);
    doc.cursor_y -= 28;
  }
}

void draw_rows(pdf::PdfDocument& doc, const std::vector<pdf::LabelValue>& rows) {
  for (const auto& [label, value] : rows) pdf::draw_label_value_row(doc, label, value);
}

void draw_items(pdf::PdfDocument& doc, const std::vector<pdf::TableRow>& rows) {
  doc.cursor_y -= 6;
  if (pdf::bottom_limit(doc) > doc.cursor_y - 30) pdf::begin_continuation_page(doc);
  const double top = doc.cursor_y;
  pdf::draw_section_heading(doc, doc.margin, top, "Items");
  doc.cursor_y = top - 28;
  doc.row_index = 0;
  using A = pdf::ColumnAlign;
  pdf::draw_table(doc,
                  {{128, A::Left},
                   {82, A::Left},
                   {92, A::Left},
                   {33, A::Center},
                   {92, A::Right},
                   {96, A::Right}},
                  {"Style", "Colourway", "Sizes", "Qty", "Unit price", "Amount"}, rows, 9);
}

// "Invoice {} · Page {} of {}" centred at the foot of every page.
void draw_footers(pdf::PdfDocument& doc, const std::string& order_no) {
  const size_t count = doc.pages.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string text = pdf::encode_winansi(invoice_footer_text(order_no, i + 1, count));
    const double x =
        (pdf::content_width(doc) - pdf::measure_winansi_width(text, false, 8)) * 0.5 + doc.margin;
    std::string& out = doc.pages[i].content;
    out += "BT /F1 8.0 Tf ";
    pdf::append_fixed(out, pdf::MUTED.r, 3);
    out += ' ';
    pdf::append_fixed(out, pdf::MUTED.g, 3);
    out += ' ';
    pdf::append_fixed(out, pdf::MUTED.b, 3);
    out += " rg 1 0 0 1 ";
    pdf::append_fixed(out, x, 2);
    out += " 36.00 Tm (";
    pdf::append_escaped_pdf_string(out, text);
    out += ") Tj ET\n";
  }
}

}  // namespace

InvoiceContent read_invoice_content(db::Connection& db, int64_t order_id,
                                    std::string_view invoice_date) {
  std::optional<SalesOrder> order = load_sales_order(db, order_id);
  if (!order) throw CoreError::not_found("sales order", order_id);
  if (order->status == "cancelled") {
    throw CoreError::validation("order " + order->order_no +
                                " is cancelled — there is no sale to invoice");
  }
  return {order->order_no, fact_rows(*order, invoice_date), item_rows(db, order_id),
          total_rows(*order)};
}

std::string invoice_footer_text(std::string_view order_no, size_t page, size_t pages) {
  return "Invoice " + std::string(order_no) + " · Page " + text::uint_to_text(page) + " of " +
         text::uint_to_text(pages);
}

std::string render_invoice_pdf(db::Connection& db, int64_t order_id,
                               const std::optional<std::string>& brand,
                               std::string_view invoice_date, std::string_view pdf_date) {
  const InvoiceContent content = read_invoice_content(db, order_id, invoice_date);
  pdf::PdfDocument doc = pdf::a4_portrait_document(kNoImages, kNoNames);
  // The page texts are only carried to continuation pages: the invoice draws
  // its own header and footer, never the technical documents' page frame.
  pdf::begin_pdf_page(doc, "", "Invoice", "Invoice", false);
  draw_header(doc, content.order_no, brand);
  draw_rows(doc, content.facts);
  draw_items(doc, content.items);
  doc.cursor_y -= 8;
  draw_rows(doc, content.totals);
  doc.cursor_y -= 10;
  pdf::draw_paragraph(doc, kInvoiceClosingNote);
  draw_footers(doc, content.order_no);
  return pdf::write_pdf_document(doc, {"Invoice " + content.order_no, "Sales invoice",
                                       content.order_no, std::string(pdf_date)});
}

}  // namespace loomaris::sales
