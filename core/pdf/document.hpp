// The in-memory PDF document that every printed document is drawn on: pages
// in order, each collecting content-stream operators as text, the cursor that
// blocks move downwards, and the images lent by the caller. The last page is
// the open page; drawing appends to it and earlier pages are never drawn on
// again. Geometry is in points with the origin at the page's bottom-left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/embedded_fonts.hpp"
#include "pdf/image.hpp"

namespace loomaris::pdf {

// Red, green, blue fractions 0..1, written with three decimals.
struct PdfColour {
  double r = 0;
  double g = 0;
  double b = 0;
};

// The palette every document shares.
inline constexpr PdfColour INK{0.071, 0.082, 0.110};
inline constexpr PdfColour ACCENT{1.0, 0.353, 0.212};
inline constexpr PdfColour MUTED{0.439, 0.443, 0.463};
inline constexpr PdfColour PANEL{0.965, 0.953, 0.925};
inline constexpr PdfColour SAND{0.918, 0.898, 0.855};
inline constexpr PdfColour HIGHLIGHT{1.0, 0.914, 0.89};
inline constexpr PdfColour RULE{0.867, 0.847, 0.8};
inline constexpr PdfColour FOOTER_GREY{0.58, 0.588, 0.604};
inline constexpr PdfColour WHITE{1.0, 1.0, 1.0};
inline constexpr PdfColour DETAIL_GREY{0.55, 0.55, 0.56};

// The number after "/F": Helvetica, Helvetica-Bold and Helvetica-Oblique, not
// embedded. Widths are measured bold exactly for Bold.
enum class PdfFontId : int { Regular = 1, Bold = 2, Oblique = 3 };

struct PdfPoint {
  double x = 0;
  double y = 0;
};

struct PdfPage {
  std::string section_label;  // carried to continuation pages; not printed
  std::string title;          // printed upper-cased in the header band
  std::string subtitle;       // repeated unchanged on continuation pages
  std::string content;        // operators in the order they were drawn; uncompressed
  double width = 0;
  double height = 0;
  bool cover = false;  // framed by no header band or footer
};

struct PdfDocument {
  std::vector<PdfPage> pages;
  // Centres of the callout badges placed on the open page.
  std::vector<PdfPoint> placed_badges;
  // Borrowed for the document's lifetime: the loaded images by asset id and
  // their XObject names ("Im1", "Im2" ... in ascending asset id order).
  const PdfImageTable* images = nullptr;
  const PdfImageNames* image_names = nullptr;
  double cursor_y = 0;
  double page_width = 0;
  double page_height = 0;
  double margin = 0;
  // Label/value rows drawn on the open page; even rows are shaded.
  uint64_t row_index = 0;
  // Set by the cover section when the pack lacks essentials.
  bool incomplete = false;
  // The embedded faces and glyphs the pages draw with, for the file writer.
  EmbeddedFonts fonts;
};

// The technical pack and quotation packet page: 841.89 x 595.28, margin 40.
PdfDocument a4_landscape_document(const PdfImageTable& images, const PdfImageNames& names);
// The invoice page: 595.28 x 841.89, margin 36.
PdfDocument a4_portrait_document(const PdfImageTable& images, const PdfImageNames& names);

// The page that drawing appends to; an io error when no page has begun, a
// fault of the renderer that the caller gets instead of a stopped program.
PdfPage& open_page(PdfDocument& doc);

// The lowest y a block may reach: 58 on landscape pages, 66 on portrait ones
// (height greater than width).
double bottom_limit(const PdfDocument& doc);
// The top of a new page's content: height - 58 on portrait pages, else 487.28.
double first_cursor_y(const PdfDocument& doc);
double content_width(const PdfDocument& doc);

// Appends a page of the document's size with copies of the texts and opens
// it: the cursor goes to the top, the badge list and row counter are emptied.
void begin_pdf_page(PdfDocument& doc, std::string_view section_label, std::string_view title,
                    std::string_view subtitle, bool cover);
// Opens a continuation of the open page: section label and title carry
// " (continued)" once, the subtitle is repeated, never a cover page.
void begin_continuation_page(PdfDocument& doc);

}  // namespace loomaris::pdf
