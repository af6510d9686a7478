/*
 * Turns a laid-out document into the bytes of a PDF file. Pages are taken in order: a page's own
 * operators are set between those of the header and the footer, or passed on alone for a cover,
 * then the watermark is appended if the input asks for it and the whole is compressed. The header,
 * footer and watermark builders return strings of PDF operators and share one Frame. The page
 * count is read before the loop, so the document must hold its last page by then. The fonts go to
 * the writer only after the framing text has been drawn with them.
 */
#include "lab/document/furniture.hpp"

#include <cmath>
#include <numbers>

#include "lab/document/page_text.hpp"
#include "pdf/drawing.hpp"
#include "pdf/file_writer.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

constexpr std::string_view kPillText = "INCOMPLETE \u2014 NOT FOR PRODUCTION";
constexpr std::string_view kConfidentialLine =
    "Confidential  \u00b7  Uncontrolled when printed \u2014 verify version before cutting";
constexpr std::string_view kIncompleteLine =
    "INCOMPLETE PACK - NOT FOR PRODUCTION  \u00b7  Uncontrolled when printed \u2014 verify version "
    "before cutting";

// Holds references only to what the caller of finish_pdf_document owns, so it must not outlive
// that call. It is filled by position, so the order of the fields matters.
struct Frame {
  const TechPackRenderInput& input;
  const PackLabels& labels;
  bool incomplete = false;
  size_t page_count = 0;
  // The document's embedded fonts: the header and footer name the style, its
  // season and the page title, which may hold characters WinAnsi has not.
  pdf::EmbeddedFonts& fonts;
};

std::string fixed(double value, int decimals) {
  std::string out;
  pdf::append_fixed(out, value, decimals);
  return out;
}

// The pill's closed path: a rectangle whose ends are half circles of radius 9.
void append_pill_path(std::string& out, double left, double bottom, double width) {
  const double r = 9;
  // A cubic curve comes very close to a quarter circle when its control points lie 0.5523 of the
  // radius from the ends; for radius 9 that is about 4.97.
  const double k = r * 0.5523;
  const double right = left + width;
  const double top = bottom + 18;
  // Writes the operands only; the operator follows once its points are out: one point for "m" and
  // "l", three for "c" (two control points, then the end).
  auto pt = [&](double x, double y) { out += fixed(x, 2) + " " + fixed(y, 2) + " "; };
  pt(left + r, bottom);
  out += "m\n";
  pt(right - r, bottom);
  out += "l\n";
  pt(right - r + k, bottom);
  pt(right, bottom + r - k);
  pt(right, bottom + r);
  out += "c\n";
  pt(right, top - r + k);
  pt(right - r + k, top);
  pt(right - r, top);
  out += "c\n";
  pt(left + r, top);
  out += "l\n";
  pt(left + r - k, top);
  pt(left, top - r + k);
  pt(left, top - r);
  out += "c\n";
  pt(left, bottom + r - k);
  pt(left + r - k, bottom);
  pt(left + r, bottom);
  // The fill takes the colour that is current in the stream, so the caller must set it before this
  // path begins.
  out += "c\nh f\n";
}

// PDF coordinates grow upwards from the bottom edge, so the band is placed by distances down from
// the page height and keeps its place on pages of other sizes.
std::string header_band(const Frame& frame, const pdf::PdfPage& page, size_t number) {
  const double w = page.width;
  const double h = page.height;
  std::string out;
  pdf::buffer_fill_rect(out, 0, h - 7, 150, 7, pdf::ACCENT);
  pdf::buffer_fill_rect(out, 150, h - 7, w - 150, 7, pdf::INK);
  pdf::buffer_fill_rect(out, 40, h - 41, 10, 10, pdf::ACCENT);
  pdf::buffer_draw_text(out, frame.fonts, 57, h - 39, pdf::PdfFontId::Bold, 11, pdf::INK, "ORVANTA",
                        0.32);

  const PackLabels& labels = frame.labels;
  std::string crumb = labels.style_code + "  /  " + labels.style_name + "  /  " +
                      (labels.season_label.empty() ? labels.version_label : labels.season_label);
  // Fitted with the letter spacing it is drawn with: fitted without, a long
  // breadcrumb reached over the brand word.
  crumb = fit_spaced(text::unicode_upper(crumb), 7.5, 0.14, w - 260);
  // Right-aligned by starting its own width before the right margin. As the width is at most w -
  // 260 and the end is w - 40, the text starts no further left than 220.
  pdf::buffer_draw_text(out, frame.fonts, w - 40 - pdf::spaced_text_width(crumb, true, 7.5, 0.14),
                        h - 39, pdf::PdfFontId::Bold, 7.5, pdf::MUTED, crumb, 0.14);

  pdf::buffer_draw_text(out, frame.fonts, 38, h - 84, pdf::PdfFontId::Bold, 38, pdf::ACCENT,
                        page_number_text(number), 0);
  std::string title = text::unicode_upper(page.title);
  // A long title is set one step smaller, not cut: on a page 842 wide, a title wider than 482 at
  // 20 pt is drawn at 16 pt.
  double title_size = pdf::spaced_text_width(title, true, 20, 0.05) > w - 360 ? 16 : 20;
  pdf::buffer_draw_text(out, frame.fonts, 108, h - 68, pdf::PdfFontId::Bold, title_size, pdf::INK,
                        title, 0.05);
  if (!page.subtitle.empty()) {
    // The pill stands at the same height on the right, so the subtitle gives way to it: it then
    // ends at w - 312 at the latest, otherwise at w - 92.
    std::string subtitle =
        pdf::fit_text_with_ellipsis(page.subtitle, false, 9, frame.incomplete ? w - 420 : w - 200);
    pdf::buffer_draw_text(out, frame.fonts, 108, h - 84, pdf::PdfFontId::Regular, 9, pdf::MUTED,
                          subtitle, 0);
  }
  if (frame.incomplete) {
    // The 24 is 12 of padding at each end, which is why the words start at left + 12.
    double pill_width = pdf::spaced_text_width(kPillText, true, 7.5, 0.1) + 24;
    double left = w - 40 - pill_width;
    double bottom = h - 88;
    out += fixed(pdf::ACCENT.r, 3) + " " + fixed(pdf::ACCENT.g, 3) + " " + fixed(pdf::ACCENT.b, 3) +
           " rg\n";
    append_pill_path(out, left, bottom, pill_width);
    pdf::buffer_draw_text(out, frame.fonts, left + 12, bottom + 6.2, pdf::PdfFontId::Bold, 7.5,
                          pdf::WHITE, kPillText, 0.1);
  }
  pdf::buffer_fill_rect(out, 40, h - 98, w - 80, 1.6, pdf::INK);
  return out;
}

std::string footer(const Frame& frame, const pdf::PdfPage& page, size_t number) {
  const double w = page.width;
  std::string out = fixed(pdf::RULE.r, 3) + " " + fixed(pdf::RULE.g, 3) + " " +
                    fixed(pdf::RULE.b, 3) + " RG 0.5 w " + fixed(40, 2) + " 44 m " +
                    fixed(w - 40, 2) + " 44 l S\n";
  if (frame.incomplete) {
    pdf::buffer_draw_text(out, frame.fonts, 40, 32, pdf::PdfFontId::Bold, 7, pdf::ACCENT,
                          kIncompleteLine, 0);
  } else {
    pdf::buffer_draw_text(out, frame.fonts, 40, 32, pdf::PdfFontId::Regular, 7, pdf::FOOTER_GREY,
                          kConfidentialLine, 0);
  }
  const PackLabels& labels = frame.labels;
  std::string right =
      text::unicode_upper(labels.version_label + "  |  " + frame.input.export_date + "  |  PAGE " +
                          page_number_text(number) + " / " + page_number_text(frame.page_count));
  pdf::buffer_draw_text(out, frame.fonts, w - 40 - pdf::spaced_text_width(right, true, 7.5, 0.12),
                        32, pdf::PdfFontId::Bold, 7.5, pdf::INK, right, 0.12);
  // The parts stand in order of importance for the cut below: a long line loses its end first, so
  // the hash and the fingerprint outlast the style name and the status.
  std::string snapshot = "Snapshot " + labels.short_hash + "  \u00b7  Export " +
                         frame.input.fingerprint + "  \u00b7  " + std::string(kProducerMark) +
                         "  \u00b7  " + labels.style_code + " \u2014 " + labels.style_name +
                         " \u00b7 " + labels.lifecycle_status;
  pdf::buffer_draw_text(out, frame.fonts, 40, 20, pdf::PdfFontId::Regular, 6.5, pdf::FOOTER_GREY,
                        pdf::fit_text_with_ellipsis(snapshot, false, 6.5, w - 80), 0);
  return out;
}

// One line of outlined text turned by `angle` about its own centre, which
// sits at (cx, cy): it marks the page without hiding what lies under it.
void append_turned_outline_text(std::string& out, double cx, double cy, double angle, double size,
                                std::string_view text) {
  // Both values serve twice: they place the start of the baseline and form the text matrix. For
  // angle 0 they are 1 and 0, and the start is simply half the width to the left and, at size 56,
  // about 18.7 below the centre.
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double half = pdf::spaced_text_width(text, true, size, 0.08) / 2;
  // The baseline starts half the width back along the turned direction and a
  // third of the size below the centre line.
  const double x = cx - c * half + s * size / 3;
  const double y = cy - s * half - c * size / 3;
  // "1 Tr" strokes the letters without filling them, so their colour and line width are those the
  // caller set for strokes. The spacing and this mode outlast "ET"; the caller must restore the
  // graphics state, or later text would be outlined too.
  out += "BT /F2 " + fixed(size, 1) + " Tf " + fixed(0.08 * size, 2) + " Tc 1 Tr " + fixed(c, 4) +
         " " + fixed(s, 4) + " " + fixed(-s, 4) + " " + fixed(c, 4) + " " + fixed(x, 2) + " " +
         fixed(y, 2) + " Tm (";
  // Encoding comes first, because the escaping has to act on the bytes that end up in the string.
  pdf::append_escaped_pdf_string(out, pdf::encode_winansi(text));
  out += ") Tj ET\n";
}

// The watermark: the words across the page's diagonal, outlined in grey,
// and above the footer a line that names the export, high enough above the
// bottom edge (8 mm) for printers that cannot print to the edge.
std::string watermark(const Frame& frame, const pdf::PdfPage& page) {
  // The angle follows the page's shape: 45 degrees on a square page, about 35 on one of 842 by
  // 595.
  const double angle = std::atan2(page.height, page.width);
  // Grey outlines show on the dark, the accent and the light parts alike.
  std::string out = "q " + fixed(pdf::FOOTER_GREY.r, 3) + " " + fixed(pdf::FOOTER_GREY.g, 3) + " " +
                    fixed(pdf::FOOTER_GREY.b, 3) + " RG 0.9 w\n";
  append_turned_outline_text(out, page.width / 2, page.height / 2, angle, 56, "WATERMARKED COPY");
  // Ends the saved state, so the line below is drawn filled and with its own spacing.
  out += "Q\n";
  const std::string line = "WATERMARKED COPY  \u00b7  EXPORT " + frame.input.fingerprint +
                           "  \u00b7  NOT FOR BULK PRODUCTION";
  pdf::buffer_draw_text(out, (page.width - pdf::measure_text_width(line, true, 6.5)) / 2,
                        kWatermarkLineBaseline, pdf::PdfFontId::Bold, 6.5, pdf::ACCENT, line, 0);
  return out;
}

}  // namespace

std::string page_number_text(size_t number) {
  std::string digits = text::uint_to_text(number);
  return digits.size() < 2 ? "0" + digits : digits;
}

// Uses the document up: a cover's content is moved out and the other contents are cleared, so the
// caller can't render the same document again.
std::string finish_pdf_document(pdf::PdfDocument&& doc, const TechPackRenderInput& input,
                                const PackLabels& labels, std::string_view title,
                                std::string_view export_kind) {
  // The count includes a cover, and so does the numbering: the page after a cover in first place
  // is "02".
  Frame frame{input, labels, doc.incomplete, doc.pages.size(), doc.fonts};
  std::vector<std::string> streams;
  std::vector<pdf::PageSize> sizes;
  streams.reserve(doc.pages.size());
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    pdf::PdfPage& page = doc.pages[i];
    // Sizes and streams are added once for each page, so that equal indexes mean the same page.
    sizes.push_back({page.width, page.height});
    std::string framed;
    if (page.cover) {
      framed = std::move(page.content);
    } else {
      framed = header_band(frame, page, i + 1);
      framed += page.content;
      framed += footer(frame, page, i + 1);
    }
    // Appended last, since later operators paint over earlier ones.
    if (input.mark == PageMark::Watermark) framed += watermark(frame, page);
    streams.push_back(pdf::deflate_stream(framed));
    // The raw operators are no longer needed once compressed; dropping them here keeps a long
    // document from being held in both forms.
    page.content.clear();
  }
  pdf::PdfInfo info;
  info.title = labels.style_code + " " + labels.style_name + " \u2014 " + std::string(title);
  info.subject =
      std::string(export_kind) + " " + input.fingerprint + " \u00b7 " + std::string(kProducerMark);
  info.keywords = input.fingerprint + " " + std::string(kProducerMark);
  info.creation_date = input.creation_date;
  return pdf::write_pdf_file(streams, sizes, pdf::named_document_images(doc), info, doc.fonts);
}

}  // namespace loomaris::lab
