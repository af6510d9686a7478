// The PDF 1.4 file writer: catalog, page tree, the three standard Helvetica
// fonts, the information dictionary, the images and then each page with its
// compressed content stream, laid out object by object with a classic
// cross-reference table. It knows nothing of layout: it is given finished,
// compressed page streams.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/embedded_fonts.hpp"
#include "pdf/image.hpp"

namespace loomaris::pdf {

struct PdfDocument;

// The information texts of a file.
struct PdfInfo {
  std::string title;
  std::string subject;
  std::string keywords;
  // A PDF date ("D:", up to 14 digits, "Z"), written as it is.
  std::string creation_date;
};

struct PageSize {
  double width = 841.89;
  double height = 595.28;
};

struct NamedPdfImage {
  std::string name;  // the XObject resource name, "Im1" ...
  const PdfImage* image = nullptr;
};

// One zlib stream (RFC 1950), compressed by libdeflate; an io error when it fails.
std::string deflate_stream(std::string_view bytes);

// The bytes with a backslash before every "(", ")" and "\".
std::string escape_pdf_string(std::string_view bytes);
// Appends escape_pdf_string of the bytes.
void append_escaped_pdf_string(std::string& out, std::string_view bytes);

// "<FEFF" and the text's UTF-16 code units as upper-case hexadecimal, then ">".
std::string pdf_text_string_hex(std::string_view text);

// The file: objects 1 catalog, 2 page tree, 3-5 fonts F1-F3, 6 information,
// then the images in the order given (every page names them all), then per
// page its page object and content stream. A page without an entry in
// `sizes` is 841.89 x 595.28. The embedded fonts, when any were drawn with,
// come after the last page, six objects each.
std::string write_pdf_file(const std::vector<std::string>& streams,
                           const std::vector<PageSize>& sizes,
                           const std::vector<NamedPdfImage>& images, const PdfInfo& info,
                           const EmbeddedFonts& fonts = {});

// The document's named images in name order (ascending asset id).
std::vector<NamedPdfImage> named_document_images(const PdfDocument& doc);

// Compresses each page's content as it stands and writes the file with the
// document's named images: for documents that draw their own page furniture.
std::string write_pdf_document(const PdfDocument& doc, const PdfInfo& info);

}  // namespace loomaris::pdf
