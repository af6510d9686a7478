// The two pages of its own that the quotation packet draws before the
// technical pack: each begins its page, and leaves the cursor at the bottom
// limit so that the next section starts fresh.
#pragma once

#include "lab/document/pack_labels.hpp"
#include "lab/views/snapshot_view.hpp"
#include "pdf/document.hpp"
#include "rfq/document/packet_render.hpp"

namespace loomaris::rfq {

// "RFQ · Packet": the packet's facts, the one-version statement and the
// style's picture (the cover render or front flat, else the class's flat).
void draw_packet_cover_page(pdf::PdfDocument& doc, const lab::SnapshotView& snapshot,
                            const RfqPacketRenderInput& input, const lab::PackLabels& labels);

// "RFQ · Quantities, Terms & Recipients": the quantity grid across the left
// column, then the terms and notes under it beside the reference costing and
// the recipients; each column continues on continuation pages as needed.
void draw_commercial_page(pdf::PdfDocument& doc, const RfqPacketRenderInput& input);

}  // namespace loomaris::rfq
