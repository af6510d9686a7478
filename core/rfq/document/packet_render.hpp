// The quotation-packet PDF sent to vendors: the packet cover, the commercial
// page (quantity grid, terms and notes, reference costing, recipients) and
// then the whole technical pack of the packet's frozen version. It is drawn
// from a plain record that the export fills with the packet's facts, already
// written out, and the frozen snapshot: no table is read here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lab/document/render_input.hpp"
#include "pdf/blocks.hpp"

namespace loomaris::rfq {

// One cell of the quantity grid, in grid order.
struct RfqQuantityPdfRow {
  std::optional<int64_t> ratio;
  std::string colourway;  // the colourway's name; may be empty
  std::string size_label;
  int64_t quantity = 0;
};

// One recipient, in list order.
struct RfqRecipientPdfRow {
  std::string vendor_name;
  std::string status;
  std::optional<std::string> kind;
  std::optional<std::string> fee;  // a money amount already written out
};

struct RfqPacketRenderInput {
  // The frozen version's snapshot, images, revisions and the export's own
  // facts (date, PDF date, 12-character export fingerprint, the version's
  // snapshot hash), as the technical pack takes them.
  lab::TechPackRenderInput pack;
  std::string packet_no;
  std::string packet_type;  // "sample", "bulk" or "sample_and_bulk"
  std::string status;
  // The packet's hash in full; its first 8 characters are the short hash
  // that the page furniture prints.
  std::string packet_fingerprint;
  std::optional<std::string> terms;
  std::optional<std::string> notes;
  std::optional<std::string> response_due_date;
  std::optional<std::string> currency;
  int64_t quantity_total = 0;
  std::vector<RfqQuantityPdfRow> quantity_rows;
  std::vector<RfqRecipientPdfRow> recipient_rows;
  // The reference costing lines, label and value; none without a cost sheet.
  std::vector<pdf::LabelValue> costing_rows;
};

// "Sample", "Bulk", "Sample + Bulk"; any other text as it is.
std::string packet_type_label(std::string_view packet_type);

// The file bytes. A snapshot that does not read as the pack document is a
// validation error "snapshot does not parse: {}" with the reader's message,
// raised before any page exists.
std::string render_rfq_packet_pdf(const RfqPacketRenderInput& input);

}  // namespace loomaris::rfq
