// The document finish of the technical pack and the quotation packet: every
// page but the cover is framed by the header band (brand, breadcrumb, page
// number, title, subtitle, the incomplete pill) and the footer (rule,
// confidentiality or incomplete line, page count, snapshot line); a
// watermarked copy carries its mark across every page, the cover included.
// Each page is compressed once and the file is written with the document's
// images and information texts.
#pragma once

#include <string>
#include <string_view>

#include "lab/document/pack_labels.hpp"
#include "lab/document/render_input.hpp"
#include "pdf/document.hpp"

namespace loomaris::lab {

inline constexpr std::string_view kProducerMark = "Orvanta PDF v2";

// The baseline of a watermarked copy's line that names the export: between
// the footer's rule (44) and the content's bottom limit (58), so that the
// line's lowest ink stays more than 8 mm (22.68 pt) above the bottom edge.
inline constexpr double kWatermarkLineBaseline = 48;

// The file bytes. `title` goes into the information title ("Tech Pack v3"),
// `export_kind` into the subject ("Tech pack export").
std::string finish_pdf_document(pdf::PdfDocument&& doc, const TechPackRenderInput& input,
                                const PackLabels& labels, std::string_view title,
                                std::string_view export_kind);

// The two-digit minimum page number: "02", "14", "100".
std::string page_number_text(size_t number);

}  // namespace loomaris::lab
