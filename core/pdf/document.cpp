/*
 * Sets up a document's geometry and opens its pages. A new document has no page, so begin_pdf_page
 * or begin_continuation_page must run before anything is drawn. Continuations go through
 * begin_pdf_page too, which keeps the reset of per-page state in one place.
 */
#include "pdf/document.hpp"

#include "base/core_error.hpp"
#include "pdf/text_fit.hpp"

namespace loomaris::pdf {

namespace {

PdfDocument make_document(double width, double height, double margin, const PdfImageTable& images,
                          const PdfImageNames& names) {
  PdfDocument doc;
  doc.images = &images;
  doc.image_names = &names;
  doc.page_width = width;
  doc.page_height = height;
  doc.margin = margin;
  // This reads the page size, so it must follow the assignments above.
  doc.cursor_y = first_cursor_y(doc);
  return doc;
}

}  // namespace

PdfDocument a4_landscape_document(const PdfImageTable& images, const PdfImageNames& names) {
  return make_document(841.89, 595.28, 40, images, names);
}

PdfDocument a4_portrait_document(const PdfImageTable& images, const PdfImageNames& names) {
  return make_document(595.28, 841.89, 36, images, names);
}

// The reference points into the pages vector and may dangle once another page is added; fetch it
// again after a page break.
PdfPage& open_page(PdfDocument& doc) {
  if (doc.pages.empty()) throw CoreError::io("PDF drawing needs an open page");
  return doc.pages.back();
}

double bottom_limit(const PdfDocument& doc) {
  return doc.page_height > doc.page_width ? 66 : 58;
}

double first_cursor_y(const PdfDocument& doc) {
  return doc.page_width < doc.page_height ? doc.page_height - 58 : 487.28;
}

double content_width(const PdfDocument& doc) {
  // 761.89 on the landscape page and 523.28 on the portrait one.
  return doc.page_width - 2 * doc.margin;
}

void begin_pdf_page(PdfDocument& doc, std::string_view section_label, std::string_view title,
                    std::string_view subtitle, bool cover) {
  PdfPage page;
  page.section_label = std::string(section_label);
  page.title = std::string(title);
  page.subtitle = std::string(subtitle);
  page.width = doc.page_width;
  page.height = doc.page_height;
  page.cover = cover;
  doc.pages.push_back(std::move(page));
  doc.cursor_y = first_cursor_y(doc);
  doc.row_index = 0;
  doc.placed_badges.clear();
}

void begin_continuation_page(PdfDocument& doc) {
  // The texts are copied because adding the page may move the one they come from. Stripping the
  // suffix first keeps a third page from reading "(continued) (continued)".
  std::string section;
  std::string title;
  std::string subtitle;
  if (!doc.pages.empty()) {
    const PdfPage& open = doc.pages.back();
    section = strip_continued_suffix(open.section_label);
    title = strip_continued_suffix(open.title);
    subtitle = open.subtitle;
  }
  begin_pdf_page(doc, section + " (continued)", title + " (continued)", subtitle, false);
}

}  // namespace loomaris::pdf
