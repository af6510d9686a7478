#include "rfq/document/packet_render.hpp"

#include "lab/document/furniture.hpp"
#include "lab/document/sections.hpp"
#include "rfq/document/packet_pages.hpp"

namespace loomaris::rfq {

std::string packet_type_label(std::string_view packet_type) {
  if (packet_type == "sample") return "Sample";
  if (packet_type == "bulk") return "Bulk";
  if (packet_type == "sample_and_bulk") return "Sample + Bulk";
  return std::string(packet_type);
}

std::string render_rfq_packet_pdf(const RfqPacketRenderInput& input) {
  const lab::SnapshotView snapshot = lab::read_snapshot_for_pdf(input.pack.snapshot);
  lab::PackLabels labels = lab::derive_pack_labels(snapshot, input.pack);
  // The packet's pages and the attached pack are marked with the packet's
  // hash, not the version's: it is the packet that vendors quote against.
  labels.short_hash = input.packet_fingerprint.substr(0, 8);
  const pdf::PdfImageNames names = pdf::name_pdf_images(input.pack.images);
  pdf::PdfDocument doc = pdf::a4_landscape_document(input.pack.images, names);

  draw_packet_cover_page(doc, snapshot, input, labels);
  draw_commercial_page(doc, input);
  lab::render_tech_pack_sections(doc, snapshot, input.pack, labels);

  return lab::finish_pdf_document(std::move(doc), input.pack, labels,
                                  "RFQ Packet " + input.packet_no, "RFQ packet export");
}

}  // namespace loomaris::rfq
