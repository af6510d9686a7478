/*
 * Draws an InvoiceInput as a PDF and returns the file's bytes. Drawing runs from top to bottom,
 * with doc.cursor_y as the shared position: each block starts where the one before left it and
 * moves it down, y being smaller further down the page. The footers come last and ignore the
 * cursor, because they state the page count and must reach pages already filled.
 */
#include "sales/invoice_pdf.hpp"

#include <vector>

#include "pdf/blocks.hpp"
#include "pdf/document.hpp"
#include "pdf/drawing.hpp"
#include "pdf/file_writer.hpp"
#include "pdf/number_format.hpp"
#include "pdf/table.hpp"
#include "pdf/winansi.hpp"
#include "text/number_text.hpp"

namespace loomaris::sales {

namespace {

constexpr pdf::PdfColour kBandBrandGrey{0.85, 0.85, 0.85};
// The invoice lends the document no images.
const pdf::PdfImageTable kNoImages;
const pdf::PdfImageNames kNoNames;

// The dark band across the top of the first page, then the brand once more below it.
void draw_header(pdf::PdfDocument& doc, const std::string& order_no,
                 const std::optional<std::string>& brand) {
  const double y0 = doc.cursor_y;
  const double right = doc.page_width - doc.margin - 14;
  pdf::set_fill_colour(doc, pdf::INK);
  pdf::fill_rect(doc, doc.margin, y0 - 62, pdf::content_width(doc), 62);
  pdf::draw_text(doc, doc.margin + 14, y0 - 38, pdf::PdfFontId::Bold, 17, pdf::WHITE, "INVOICE", 0);
  // The order number is right-aligned by starting it its own measured width left of the inset
  // edge; the font and size measured must match those drawn, bold 12.
  const double number_width = pdf::measure_text_width(order_no, true, 12);
  pdf::draw_text(doc, right - number_width, y0 - 38, pdf::PdfFontId::Bold, 12, pdf::ACCENT,
                 order_no, 0);
  pdf::draw_text(doc, doc.margin + 14, y0 - 54, pdf::PdfFontId::Regular, 9, kBandBrandGrey,
                 brand.value_or(""), 0);
  // The band is 62 high, so 74 leaves a gap of 12 under it. A brand line takes a further 28;
  // without one the facts start directly after the gap.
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
  // The heading below uses 28, so a new page begins when fewer than 30 remain above the bottom
  // limit. The top is read only afterwards, since the break moves the cursor.
  if (pdf::bottom_limit(doc) > doc.cursor_y - 30) pdf::begin_continuation_page(doc);
  const double top = doc.cursor_y;
  pdf::draw_section_heading(doc, doc.margin, top, "Items");
  doc.cursor_y = top - 28;
  doc.row_index = 0;
  using A = pdf::ColumnAlign;
  // The six widths add up to 523; headings, widths and the cells built by item_rows must keep the
  // same count and order.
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
    // The text is encoded before it is measured, so the width used for centring belongs to the
    // same bytes that are written.
    const std::string text = pdf::encode_winansi(invoice_footer_text(order_no, i + 1, count));
    const double x =
        (pdf::content_width(doc) - pdf::measure_winansi_width(text, false, 8)) * 0.5 + doc.margin;
    // The operators are appended straight to each page's content, since the drawing helpers work
    // at the document's current page. The baseline is fixed at 36 from the page's bottom edge.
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

std::string invoice_footer_text(std::string_view order_no, size_t page, size_t pages) {
  return "Invoice " + std::string(order_no) + " · Page " + text::uint_to_text(page) + " of " +
         text::uint_to_text(pages);
}

std::string render_invoice_pdf(const InvoiceInput& input) {
  pdf::PdfDocument doc = pdf::a4_portrait_document(kNoImages, kNoNames);
  // The page texts are only carried to continuation pages: the invoice draws
  // its own header and footer, never the technical documents' page frame.
  pdf::begin_pdf_page(doc, "", "Invoice", "Invoice", false);
  draw_header(doc, input.order_no, input.brand);
  draw_rows(doc, input.facts);
  draw_items(doc, input.items);
  doc.cursor_y -= 8;
  draw_rows(doc, input.totals);
  doc.cursor_y -= 10;
  pdf::draw_paragraph(doc, kInvoiceClosingNote);
  // This must stay after the last block that can add a page, or "of {}" would be too low and later
  // pages would lack a footer.
  draw_footers(doc, input.order_no);
  return pdf::write_pdf_document(
      doc, {"Invoice " + input.order_no, "Sales invoice", input.order_no, input.creation_date});
}

}  // namespace loomaris::sales
