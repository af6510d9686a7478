// The sections of the technical pack, in the order the document draws them.
// Each opens its own page (and the continuation pages its content needs),
// reads only the snapshot's view records and what the render hands it, and
// never fails: an absent value prints its placeholder and an empty list its
// one sentence.
#pragma once

#include "lab/document/pack_labels.hpp"
#include "lab/document/render_input.hpp"
#include "lab/views/snapshot_view.hpp"
#include "pdf/document.hpp"

namespace loomaris::lab {

// The snapshot's view records; a document that does not read is the
// validation error "snapshot does not parse: {}" with the reader's message.
SnapshotView read_snapshot_for_pdf(const Json& snapshot);

// Sections 1 to 8 in order, each on its own pages: the whole technical pack,
// as its own document draws it and as the quotation packet attaches it.
void render_tech_pack_sections(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                               const TechPackRenderInput& input, const PackLabels& labels);

// 1 · Cover & Colourways: the full-bleed cover; sets the document's
// incomplete mark when production essentials are missing.
void render_cover_section(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                          const TechPackRenderInput& input, const PackLabels& labels);
// 2 · Style Overview: the facts panel and the intent cards.
void render_style_overview_section(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                                   const PackLabels& labels);
// 3 · Technical Flats & Callouts.
void render_flats_section(pdf::PdfDocument& doc, const SnapshotView& snapshot);
// 4 · POM Diagram.
void render_pom_diagram_section(pdf::PdfDocument& doc, const SnapshotView& snapshot);
// 5 · Graded Measurements.
void render_graded_measurements_section(pdf::PdfDocument& doc, const SnapshotView& snapshot);
// 6 · Bill of Materials & Construction: two pages at least.
void render_bom_construction_section(pdf::PdfDocument& doc, const SnapshotView& snapshot);
// 7 · Artwork, Labels, Care, Packaging & QC: its three pages.
void render_colourways_artwork_section(pdf::PdfDocument& doc, const SnapshotView& snapshot);
void render_labels_care_packaging_section(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                                          const PackLabels& labels);
void render_quality_compliance_section(pdf::PdfDocument& doc, const SnapshotView& snapshot);
// 8 · Approvals, Lifecycle & Revisions: the pack's sign-offs, its lifecycle and revisions.
void render_sign_offs_section(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                              const TechPackRenderInput& input, const PackLabels& labels);

}  // namespace loomaris::lab
