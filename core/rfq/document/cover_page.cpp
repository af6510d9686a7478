// The packet cover: on the left a white panel of the packet's eleven facts
// and, at its foot, the statement that the packet belongs to one frozen
// version; on the right a sand panel with the style's picture on an accent
// disc and the style's caption under it.
#include "flats/flat_drawing.hpp"
#include "flats/flat_sketch.hpp"
#include "lab/document/page_text.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "rfq/document/packet_pages.hpp"
#include "text/number_text.hpp"

namespace loomaris::rfq {

namespace {

constexpr std::string_view kOneVersionStatement =
    "This packet is generated from the frozen pack version named above \u2014 its quantities, "
    "terms and recipients follow, and the full tech pack is attached as the remaining sections "
    "of this document. Figures quoted against any other version do not apply to this packet.";

constexpr double kPictureX = 506;
constexpr double kPictureWidth = 295.89;
constexpr double kDiscX = 653.945;
constexpr double kDiscY = 319.28;

std::vector<pdf::LabelValue> packet_facts(const RfqPacketRenderInput& input,
                                          const lab::PackLabels& labels) {
  return {
      {"Style", labels.style_code + " \u2014 " + labels.style_name},
      {"Pack version", labels.version_label},
      {"Lifecycle status", labels.lifecycle_status},
      {"Packet type", packet_type_label(input.packet_type)},
      {"Packet status", input.status},
      {"Response due", lab::text_or_dash(input.response_due_date)},
      {"Currency", lab::text_or_dash(input.currency)},
      {"Total quantity", text::int_to_text(input.quantity_total)},
      {"Generated", input.pack.export_date},
      {"Packet fingerprint", input.packet_fingerprint},
      {"Pack snapshot", input.pack.snapshot_hash},
  };
}

// The cover render (or front flat) when its image is loaded, else the front
// flat of the garment class.
void draw_picture(pdf::PdfDocument& doc, const lab::SnapshotView& snapshot) {
  const lab::AssetView* asset = lab::cover_picture_asset(snapshot);
  if (asset && pdf::draw_image_fitted(doc, asset->asset_id, 549.945, 457.28, 208, 276)) return;
  const flats::FlatSketch sketch = flats::lookup_flat_sketch(lab::resolve_garment_class(snapshot));
  // Inside the ring, so that no sleeve end leaves the disc.
  flats::draw_flat_view_at(doc, sketch.front,
                           flats::fit_flat_view_in_circle(sketch.front, kDiscX, kDiscY, 96),
                           pdf::WHITE);
}

}  // namespace

void draw_packet_cover_page(pdf::PdfDocument& doc, const lab::SnapshotView& snapshot,
                            const RfqPacketRenderInput& input, const lab::PackLabels& labels) {
  const std::string due = lab::text_or_dash(input.response_due_date);
  pdf::begin_pdf_page(
      doc, "RFQ \u00b7 Packet", "Request for Quotation",
      input.packet_no + "  |  " + packet_type_label(input.packet_type) + "  |  response due " + due,
      false);

  pdf::draw_panel(doc, 40, 487.28, 452, 355.28, pdf::WHITE, pdf::RULE);
  const double below = pdf::draw_section_heading(doc, 56, 473.28, "Packet");
  pdf::draw_label_value_rows(doc, 48, below - 4, 436, 138, packet_facts(input, labels));

  pdf::draw_panel(doc, 40, 120, 452, 62, pdf::PANEL, pdf::RULE);
  pdf::draw_wrapped_text(doc, 56, 104, 420, kOneVersionStatement, pdf::PdfFontId::Regular, 8.5,
                         pdf::MUTED);

  pdf::draw_panel(doc, kPictureX, 487.28, kPictureWidth, 429.28, pdf::SAND, pdf::RULE);
  pdf::fill_circle(doc, kDiscX, kDiscY, 118, pdf::ACCENT);
  pdf::set_stroke_colour(doc, pdf::INK);
  pdf::stroke_circle(doc, kDiscX, kDiscY, 103, 0.8);
  draw_picture(doc, snapshot);

  // Kept inside the sand panel: a long style name would run off the page.
  const std::string caption = lab::fit_spaced(labels.style_code + "  \u00b7  " + labels.style_name,
                                              7.5, 0.14, kPictureWidth - 24);
  lab::draw_centred_text(doc, kDiscX, 80, pdf::PdfFontId::Bold, 7.5, pdf::MUTED, caption, 0.14);
  doc.cursor_y = 58;
}

}  // namespace loomaris::rfq
