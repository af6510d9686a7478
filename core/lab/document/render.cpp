/*
 * Turns the input of one export into the bytes of the technical-pack PDF. The snapshot is parsed
 * first, because the labels and the sections are drawn from its view records. One document then
 * passes by reference through the section renderers, each adding to what the earlier ones left, so
 * the order of the calls is the order of the pages.
 */
#include "lab/document/render.hpp"

#include "base/core_error.hpp"
#include "json/decode_refusal.hpp"
#include "lab/document/furniture.hpp"
#include "lab/document/sections.hpp"

namespace loomaris::lab {

SnapshotView read_snapshot_for_pdf(const Json& snapshot) {
  // The reader's failure is turned into a validation error that keeps its message.
  return json::read_or_throw([&] { return deserialize_snapshot_view(snapshot); },
                             [](const std::string& message) {
                               return CoreError::validation("snapshot does not parse: " + message);
                             });
}

void render_tech_pack_sections(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                               const TechPackRenderInput& input, const PackLabels& labels) {
  render_cover_section(doc, snapshot, input, labels);
  render_style_overview_section(doc, snapshot, labels);
  render_flats_section(doc, snapshot);
  render_pom_diagram_section(doc, snapshot);
  render_graded_measurements_section(doc, snapshot);
  render_bom_construction_section(doc, snapshot);
  render_colourways_artwork_section(doc, snapshot);
  render_labels_care_packaging_section(doc, snapshot, labels);
  render_quality_compliance_section(doc, snapshot);
  render_sign_offs_section(doc, snapshot, input, labels);
}

std::string render_tech_pack_pdf(const TechPackRenderInput& input) {
  const SnapshotView snapshot = read_snapshot_for_pdf(input.snapshot);
  const PackLabels labels = derive_pack_labels(snapshot, input);
  const pdf::PdfImageNames names = pdf::name_pdf_images(input.images);
  pdf::PdfDocument doc = pdf::a4_landscape_document(input.images, names);
  render_tech_pack_sections(doc, snapshot, input, labels);
  // The document is moved into the finishing step, so nothing may be drawn on it after this call.
  return finish_pdf_document(std::move(doc), input, labels, "Tech Pack " + labels.version_label,
                             "Tech pack export");
}

}  // namespace loomaris::lab
